#include "EditorFixture.h"

#include "editor/ModifierBits.h"
#include "platform/Errors.h"

#include <ostream>
#include <vector>

namespace {

struct ExampleRow {
    std::uint8_t modFlags;
    const char* baseText;
    const char* alternateText;
    const char* codeString;
    const char* segment;
    const char* strokeLine;
    const char* hexLine;
};

using namespace ModBit;
const ExampleRow kExamples[] = {
    {0, "a", "A", ",04", "a", "0,04", "00,04"},
    {LeftShift, "a", "A", ",04", "Shift+A", "2,04", "02,04"},
    {LeftCtrl, "a", "A", ",04", "Ctrl+a", "1,04", "01,04"},
    {RightCtrl, "a", "A", ",04", "Ctrl+A", "16,04", "10,04"},
    {LeftShift | RightCtrl, "a", "A", ",04", "Ctrl+A", "18,04", "12,04"},
    {LeftCtrl | LeftShift, "1", "!", ",30", "Ctrl+Shift+!", "3,30", "03,1E"},
    {LeftAlt, "F4", "F4", ",61", "Alt+F4", "4,61", "04,3D"},
    {NumLock, "7", "Home", ",95", "7", "128,95", "80,5F"},
    {0, "7", "Home", ",95", "Home", "0,95", "00,5F"},
    {LeftShift | NumLock, "7", "Home", ",95", "Shift+7", "130,95", "82,5F"},
    {Windows, "START", "START", ",0", "START", "8,0", "08,00"},
    // Beyond the examples: both Shift keys, a blank function name, a leading zero kept,
    // a usage above 127.
    {LeftShift | RightShift, "a", "A", ",04", "Shift+Shift+A", "34,04", "22,04"},
    {0, "5", " ", ",93", " ", "0,93", "00,5D"},
    {LeftCtrl, "e", "E", ",08", "Ctrl+e", "1,08", "01,08"},
    {0, "Yen", "|", ",137", "Yen", "0,137", "00,89"},
};

} // namespace

TEST_F(EditorTest, ComposesTheExampleStrokes) {
    for (const ExampleRow& row : kExamples) {
        SCOPED_TRACE(row.segment);
        const QString textBefore = form().KeyCodex->Text();
        state().Mod_Flags = row.modFlags;
        form().Spec_Key_Prc(row.baseText, row.alternateText, row.codeString);
        EXPECT_EQ(segments().last(), row.segment);
        EXPECT_EQ(strokes().last(), row.strokeLine);
        EXPECT_EQ(hexLines().last(), row.hexLine);
        EXPECT_EQ(form().KeyCodex->Text(), textBefore + row.segment);
        // Nothing is locked: only NumLock outlasts the stroke.
        EXPECT_EQ(state().Mod_Flags, row.modFlags & NumLock);
    }
    expectInStep();
    EXPECT_EQ(form().Text_Lines->Caption(), QString::number(std::size(kExamples)));
}

TEST_F(EditorTest, PadKeyWithNumLockOffAndNoShiftResetsTheModifierText) {
    state().Mod_Text = QStringLiteral("Ctrl+");
    state().Mod_Flags = LeftShift;
    form().Spec_Key_Prc("7", "Home", ",95");
    EXPECT_EQ(state().Mod_Text, "Ctrl+");
    form().Spec_Key_Prc("7", "Home", ",95");
    EXPECT_EQ(state().Mod_Text, "Alt+");
}

TEST_F(EditorTest, AltCodeFoldsItsDigitsIntoOneSegment) {
    doubleClick("KeyAlt1L");
    click("KeyNum1L");
    EXPECT_EQ(state().Mod_Flags, LeftAlt | NumLock);
    EXPECT_EQ(state().Mod_Text, "Alt+");

    click("KeyNum7"); // 9
    EXPECT_EQ(segments(), QStringList{"Alt+9"});
    EXPECT_EQ(state().Line_Val[0], 5);
    EXPECT_EQ(state().Alt_Digits, 1);
    EXPECT_EQ(state().Grp_Count[1], 1);
    EXPECT_EQ(state().Alt_First, 1);
    EXPECT_EQ(strokes(), QStringList{"132,97"});
    EXPECT_EQ(hexLines(), QStringList{"84,61"});

    click("KeyNum8"); // 4
    EXPECT_EQ(segments(), QStringList{"Alt+9+4"});
    EXPECT_EQ(state().Line_Val[0], 7);
    EXPECT_EQ(state().Alt_Digits, 2);
    EXPECT_EQ(state().Grp_Count[1], 2);
    EXPECT_EQ(strokes(), (QStringList{"132,97", "132,92"}));
    EXPECT_EQ(hexLines(), (QStringList{"84,61", "84,5C"}));
    EXPECT_EQ(form().KeyCodex->Text(), "Alt+9+4");

    // The decimal point counts as a stroke of the code without changing its text.
    click("KeyNum14");
    EXPECT_EQ(segments(), QStringList{"Alt+9+4"});
    EXPECT_EQ(state().Grp_Count[1], 3);
    expectInStep();
}

TEST_F(EditorTest, AltSegmentReplacementCutsOnlyItsOwnCharactersFromALongText) {
    for (int i = 0; i < 24; ++i) {
        form().Spec_Key_Prc("Arrow_Right", "Arrow_Right", ",79");
    }
    ASSERT_GT(form().KeyCodex->Text().size(), 255);
    doubleClick("KeyAlt2L");
    click("KeyNum1L");
    click("KeyNum11"); // 1
    click("KeyNum12"); // 2
    EXPECT_TRUE(form().KeyCodex->Text().endsWith("Arrow_RightAlt+1+2"));
    EXPECT_EQ(segments().size(), 25);
    expectInStep();
}

struct AltInterruptionCase {
    const char* name;
    // What the user does: "lock K" (double click), "release K" (single click), "click K",
    // "delete" (the Delete button).
    std::vector<const char*> steps;
    QStringList segments;
    QStringList strokes;
};

void PrintTo(const AltInterruptionCase& c, std::ostream* out) {
    *out << c.name;
}

class AltInterruptionTest : public EditorTest,
                            public ::testing::WithParamInterface<AltInterruptionCase> {
protected:
    void run(const QString& step) {
        const QStringList words = step.split(u' ');
        const std::string key = words.value(1).toStdString();
        if (words[0] == "lock") {
            doubleClick(key);
        } else if (words[0] == "release") {
            singleClick(key);
        } else if (words[0] == "click") {
            click(key);
        } else {
            form().SpeedButton4Click(nullptr);
        }
    }
};

// However an Alt code was interrupted, a digit never replaces a segment that is not the
// code's own, and every segment's count is the number of strokes it stands for, so Delete
// takes each segment with exactly its own strokes. The text of a digit and whether releasing
// Alt rewrites a one-digit code stay as the Alt-code flags give them.
TEST_P(AltInterruptionTest, NeverTakesAnotherSegmentOrMiscountsItsStrokes) {
    const AltInterruptionCase& c = GetParam();
    for (const char* step : c.steps) {
        run(QString::fromLatin1(step));
    }
    tick();
    EXPECT_EQ(segments(), c.segments);
    EXPECT_EQ(strokes(), c.strokes);
    expectInStep();
    while (!segments().isEmpty()) {
        const QString last = segments().last();
        const qsizetype strokesBefore = strokes().size();
        form().SpeedButton4Click(nullptr);
        expectInStep();
        EXPECT_LT(strokes().size(), strokesBefore) << last.toStdString();
    }
    EXPECT_TRUE(strokes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, AltInterruptionTest,
    ::testing::Values(
        // A key outside the pad ends the code but not its flags: the next digit goes on from
        // the code's text in a segment of its own, and as the code's second digit it is not
        // rewritten when Alt is released.
        AltInterruptionCase{"AfterAKeyOutsideThePad",
                            {"lock KeyAlt1L", "click KeyNum1L", "click KeyNum7", "click KeyA",
                             "click KeyNum8", "release KeyAlt1L"},
                            {"Alt+9", "Alt+a", "Alt+9+4"},
                            {"132,97", "132,04", "132,92"}},
        // Delete takes the code's segment and its text: the next digits stand alone.
        AltInterruptionCase{"AfterDelete",
                            {"click KeyA", "lock KeyAlt1L", "click KeyNum1L", "click KeyNum7",
                             "delete", "click KeyNum8", "click KeyNum9"},
                            {"a", "+4+5"},
                            {"0,04", "132,92", "132,93"}},
        // Releasing one of two locked Alt keys removes the word Alt from the text.
        AltInterruptionCase{"AfterReleasingOneOfTwoAltKeys",
                            {"lock KeyAlt2L", "lock KeyAlt1L", "click KeyNum1L", "release KeyAlt2L",
                             "click KeyNum7"},
                            {"9"},
                            {"132,97"}},
        // Ctrl locked and released in the middle of a code: the digit count goes on, so the
        // last digit is not taken for a one-digit code.
        AltInterruptionCase{"AfterCtrlWasLockedAndReleased",
                            {"lock KeyAlt1L", "click KeyNum1L", "click KeyNum9", "lock KeyCtrl1L",
                             "release KeyCtrl1L", "click KeyNum9", "release KeyAlt1L"},
                            {"Alt+5", "Alt+5"},
                            {"132,93", "132,93"}},
        // A second Alt locked in the middle of a code: its segment counts both digits.
        AltInterruptionCase{
            "WithASecondAltLockedMidway",
            {"lock KeyAlt1L", "click KeyNum1L", "click KeyNum7", "lock KeyAlt2L", "click KeyNum8"},
            {"Alt+9+4"},
            {"132,97", "196,92"}}),
    [](const ::testing::TestParamInfo<AltInterruptionCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(EditorTest, NewAltCodeAfterNumLockWasSwitchedOffCountsFromItsFirstDigit) {
    doubleClick("KeyAlt1L");
    click("KeyNum1L");
    click("KeyNum7");  // 9
    click("KeyNum8");  // 4
    click("KeyNum1L"); // off: the code is abandoned
    EXPECT_EQ(state().Alt_Code, 0);
    EXPECT_EQ(state().Alt_First, 0);
    EXPECT_EQ(state().Mod_Text, "");
    click("KeyNum1L");
    click("Key0L"); // 0
    EXPECT_EQ(segments(), (QStringList{"Alt+9+4", "Alt+0"}));
    EXPECT_EQ(state().Grp_Count[1], 2);
    EXPECT_EQ(state().Grp_Count[2], 1);
    expectInStep();
}

TEST_F(EditorTest, TheThirtiethStrokeIsRecordedAndTheThirtyFirstIgnored) {
    for (int i = 0; i < 29; ++i) {
        form().Spec_Key_Prc("a", "A", ",04");
    }
    click("KeyB");
    EXPECT_EQ(form().Text_Lines->Caption(), "30");
    EXPECT_EQ(strokes().last(), "0,05");
    const QString fullText = form().KeyCodex->Text();

    doubleClick("KeyShift1L");
    ASSERT_EQ(segments().last(), "Shift+");
    click("WIN");
    EXPECT_EQ(segments().size(), 30);
    EXPECT_EQ(segments().last(), "b");
    EXPECT_EQ(state().Mod_Line, 0);
    EXPECT_EQ(strokes().size(), 30);
    EXPECT_EQ(form().KeyCodex->Text(), fullText);
    EXPECT_EQ(state().Mod_Flags, LeftShift); // the Windows bit went with the ignored stroke
    expectInStep();
}

TEST_F(EditorTest, AltCodeDigitsCountTowardsTheLimit) {
    for (int i = 0; i < 28; ++i) {
        form().Spec_Key_Prc("a", "A", ",04");
    }
    doubleClick("KeyAlt1L");
    click("KeyNum1L");
    click("KeyNum7");
    click("KeyNum8");
    click("KeyNum5"); // the 31st stroke
    EXPECT_EQ(strokes().size(), 30);
    EXPECT_EQ(segments().last(), "Alt+9+4");
    EXPECT_EQ(state().Grp_Count[29], 2);
    expectInStep();
}

// A macro loaded with more segments than strokes has no entry left for a 41st segment.
TEST_F(EditorTest, NoSegmentIsAddedBeyondTheSegmentTable) {
    for (int i = 0; i < kLineValEntries; ++i) {
        form().KeyCode->Lines().Add(QStringLiteral("x"));
        state().Line_Val[static_cast<std::size_t>(i)] = 1;
    }
    state().Macro_Text = QString(kLineValEntries, u'x');
    form().KeyCodex->SetText(state().Macro_Text);
    form().Spec_Key_Prc("a", "A", ",04");
    EXPECT_EQ(segments().size(), kLineValEntries);
    EXPECT_TRUE(strokes().isEmpty());

    // One entry short: an ordinary segment fits, an Alt segment (which also needs its count)
    // does not.
    form().KeyCode->Lines().Delete(kLineValEntries - 1);
    state().Mod_Flags = LeftAlt | NumLock;
    state().Mod_Lock = LeftAlt;
    click("KeyNum7");
    EXPECT_TRUE(strokes().isEmpty());
    state().Alt_Code = 0;
    form().Spec_Key_Prc("a", "A", ",04");
    EXPECT_EQ(segments().size(), kLineValEntries);
    EXPECT_EQ(strokes(), QStringList{"132,04"});
}

TEST_F(EditorTest, ACodeStringThatIsNoNumberRecordsNothingAndKeepsTheModifierLine) {
    doubleClick("KeyShift1L");
    for (const char* code : {",x", "04", ",", ",4a", ""}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(form().Spec_Key_Prc("a", "A", code), ConvertError);
        EXPECT_EQ(segments(), QStringList{"Shift+"});
        EXPECT_EQ(state().Mod_Line, 1);
        EXPECT_TRUE(strokes().isEmpty());
        EXPECT_EQ(form().KeyCodex->Text(), "");
    }
}

TEST_F(EditorTest, AfterTheListsWereEmptiedAPendingModifierFlagRemovesNothing) {
    form().Spec_Key_Prc("a", "A", ",04");
    form().KeyCode->Lines().Clear();
    form().KeyNum->Lines().Clear();
    form().Hex_Text->Lines().Clear();
    form().KeyCodex->SetText(QString());
    state().Macro_Text.clear();
    state().Mod_Line = 1;
    form().Spec_Key_Prc("b", "B", ",05");
    EXPECT_EQ(segments(), QStringList{"b"});
    expectInStep();
}
