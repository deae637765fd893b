#include "storage/SlotContent.h"

#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The three files of slot 8, CR LF after every line.
struct SlotCase {
    const char* name;
    QStringList keyCode;
    QStringList keyNum;
    QStringList lineBuf;
    QStringList disagreements;
};

void PrintTo(const SlotCase& test, std::ostream* out) {
    *out << test.name;
}

QByteArray Lines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLatin1() + "\r\n";
    }
    return bytes;
}

class SlotContentTest : public ::testing::Test {
protected:
    SlotContentTest() { QDir().mkpath(m_dir.file("log")); }
    void put(const QString& name, const QStringList& lines) {
        writeFileBytes(m_dir.file("log/" + name), Lines(lines));
    }
    SlotContent read(int slot = 8) const {
        return ReadSlotContent(m_dir.path().toStdString(), slot);
    }

    ScopedWorkDir m_dir;
};

class SlotAgreement : public SlotContentTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotAgreement, IsCheckedAcrossTheThreeFiles) {
    const SlotCase& test = GetParam();
    put("KeyCode8.txt", test.keyCode);
    put("KeyNum8.txt", test.keyNum);
    put("LineBuf8.txt", test.lineBuf);
    const SlotContent content = read();
    ASSERT_TRUE(content.readable()) << content.unreadable.toStdString();
    EXPECT_EQ(content.disagreements, test.disagreements);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SlotAgreement,
    ::testing::Values(SlotCase{"Consistent", {"Shift+A", "b"}, {"2,04", "0,05"}, {"7", "1"}, {}},
                      SlotCase{"Blank", {}, {}, {}, {}},
                      // One Alt-code segment stands for one stroke per digit.
                      SlotCase{"AltCode", {"Alt+9+4"}, {"132,97", "132,92"}, {"7"}, {}},
                      // Saved while Shift was locked: a last line of modifiers without a stroke.
                      SlotCase{"ModifierLine", {"a", "Shift+"}, {"0,04"}, {"1", "6"}, {}},
                      SlotCase{"LineBufShort",
                               {"a", "b"},
                               {"0,04", "0,05"},
                               {"1"},
                               {"KeyCode has 2 lines, LineBuf 1 line"}},
                      SlotCase{"LineBufWrongLength",
                               {"Shift+A"},
                               {"2,04"},
                               {"3"},
                               {"LineBuf line 1 gives 3 characters, KeyCode line 1 has 7"}},
                      SlotCase{"LineBufNotANumber",
                               {"a"},
                               {"0,04"},
                               {"one"},
                               {"LineBuf line 1 is \"one\", not a number"}},
                      SlotCase{
                          "StrokesShownBlank",
                          {},
                          {"0,04", "0,05"},
                          {},
                          {"KeyNum has 2 strokes but KeyCode is empty, so the key shows as blank"}},
                      SlotCase{"SegmentsWithoutStrokes",
                               {"a", "b", "c"},
                               {"0,04"},
                               {"1", "1", "1"},
                               {"KeyCode has 3 lines for 1 stroke"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotContentTest, GivesTheStrokesAndTheRecordTheKeypadWouldGet) {
    put("KeyCode8.txt", {"Shift+A", "b"});
    put("KeyNum8.txt", {"2,04", "256,05"});
    put("LineBuf8.txt", {"7", "1"});
    const SlotContent content = read();
    ASSERT_TRUE(content.readable());
    EXPECT_TRUE(content.programmed());
    EXPECT_EQ(content.displayText(), "Shift+Ab");
    // Each field is cut to its low 8 bits, as the record carries it.
    EXPECT_EQ(content.strokes, (std::vector<KeyStroke>{{2, 4}, {0, 5}}));
    EXPECT_EQ(content.record[kRecordSlotOffset], 8);
    EXPECT_EQ(content.record[kRecordStrokesOffset + 4], kStrokeTerminator);
}

TEST_F(SlotContentTest, SaysWhyASlotCannotBeRead) {
    put("KeyCode8.txt", {"a", "b"});
    put("LineBuf8.txt", {"1", "1"});
    EXPECT_EQ(read().unreadable,
              QStringLiteral("Cannot open file \"%1\". No such file or directory")
                  .arg(m_dir.file("log/KeyNum8.txt")));

    put("KeyNum8.txt", {"0,04", "0;05"});
    const QString notANumber = read().unreadable;
    EXPECT_TRUE(notANumber.startsWith(m_dir.file("log/KeyNum8.txt") + " line 2: "))
        << notANumber.toStdString();

    QStringList tooMany;
    for (int i = 0; i <= kMaxStrokes; ++i) {
        tooMany << "0,04";
    }
    put("KeyNum8.txt", tooMany);
    const QString overLimit = read().unreadable;
    EXPECT_TRUE(overLimit.startsWith(m_dir.file("log/KeyNum8.txt") + ": "))
        << overLimit.toStdString();
    EXPECT_TRUE(overLimit.contains("31 keystrokes")) << overLimit.toStdString();
}

} // namespace
