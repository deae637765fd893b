#include "storage/SlotContent.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class SlotContentTest : public ::testing::Test {
protected:
    SlotContentTest() { QDir().mkpath(m_dir.file("log")); }
    void put(const QString& name, const QByteArray& bytes) {
        writeFileBytes(m_dir.file("log/" + name), bytes);
    }
    void putSlot8(const QByteArray& keyCode, const QByteArray& keyNum, const QByteArray& lineBuf) {
        put("KeyCode8.txt", keyCode);
        put("KeyNum8.txt", keyNum);
        put("LineBuf8.txt", lineBuf);
    }
    SlotContent read() const { return ReadSlotContent(m_dir.path().toStdString(), 8); }
    QString file(const char* name) const {
        return "\"" + m_dir.file(QStringLiteral("log/") + name) + "\"";
    }

    ScopedWorkDir m_dir;
};

TEST_F(SlotContentTest, GivesTheStrokesAndTheRecordTheKeypadWouldGet) {
    putSlot8("Shift+A\r\nb\r\n", "2,04\r\n256,05\r\n", "7\r\n1\r\n");
    const SlotContent content = read();
    ASSERT_TRUE(content.sendable());
    EXPECT_TRUE(content.problems.isEmpty()) << content.problems.join('\n').toStdString();
    EXPECT_TRUE(content.programmed());
    EXPECT_EQ(content.displayText(), "Shift+Ab");
    // Each field is cut to its low 8 bits, as the record carries it.
    EXPECT_EQ(content.strokes, (std::vector<KeyStroke>{{2, 4}, {0, 5}}));
    EXPECT_EQ(content.record[kRecordSlotOffset], 8);
    EXPECT_EQ(content.record[kRecordStrokesOffset + 4], kStrokeTerminator);
}

// The strokes against the text: each line of text comes from a stroke or more (an Alt code
// from several), except a last line of modifiers held when the macro was saved.
TEST_F(SlotContentTest, StrokesAndTextMustAgree) {
    struct Case {
        const char* name;
        QByteArray keyCode, keyNum, lineBuf;
        QString problem; // empty: none
    };
    const Case cases[] = {
        {"AltCode", "Alt+9+4\r\n", "132,97\r\n132,92\r\n", "7\r\n", {}},
        {"ModifierLine", "a\r\nShift+\r\n", "0,04\r\n", "1\r\n6\r\n", {}},
        {"StrokesShownBlank", "", "0,04\r\n0,05\r\n", "",
         file("KeyNum8.txt") +
             ": it holds 2 strokes but KeyCode holds no text, so the key shows as blank."},
        {"TextWithoutStrokes", "a\r\nb\r\nc\r\n", "0,04\r\n", "1\r\n1\r\n1\r\n",
         file("KeyCode8.txt") + ": it holds 3 lines of text for only 1 stroke in KeyNum."},
    };
    for (const Case& test : cases) {
        putSlot8(test.keyCode, test.keyNum, test.lineBuf);
        const SlotContent content = read();
        EXPECT_TRUE(content.sendable()) << test.name;
        EXPECT_EQ(content.problems,
                  test.problem.isEmpty() ? QStringList() : QStringList{test.problem})
            << test.name;
    }
}

TEST_F(SlotContentTest, SaysWhyASlotCannotBeReadOrSent) {
    putSlot8("a\r\n", "0,04\r\n", "4\r\n");
    // The checks of reading a slot come along, naming the file and the line.
    ASSERT_EQ(read().problems.size(), 1);
    EXPECT_TRUE(read().problems[0].startsWith(file("LineBuf8.txt") + ", line 1: "));

    put("KeyNum8.txt", "0,04\r\n0;05\r\n");
    EXPECT_TRUE(read().readable());
    EXPECT_FALSE(read().sendable());
    EXPECT_TRUE(read().unsendable.startsWith(file("KeyNum8.txt") + ", line 2: "))
        << read().unsendable.toStdString();

    ASSERT_TRUE(QFile::remove(m_dir.file("log/KeyNum8.txt")));
    // The system's reason follows the file's name (on Linux "No such file or directory").
    EXPECT_TRUE(read().unreadable.startsWith(
        QStringLiteral("Cannot open file \"%1\". ").arg(m_dir.file("log/KeyNum8.txt"))))
        << read().unreadable.toStdString();
    EXPECT_EQ(UnreadableSlotFiles(m_dir.path().toStdString(), {8}), QStringList{read().unreadable});
}

} // namespace
