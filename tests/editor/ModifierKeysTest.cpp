/*
 * Tests the modifier keys through the editor form. Two clicks within one Timer1 window lock a key
 * and open a pending modifier line, counted by Mod_Line. A click followed by a tick releases the
 * key. Locked modifiers prefix every later segment and raise the stroke's modifier value.
 * Releasing keys rewrites or adds modifier lines, and ends a running Alt code. A missing lock
 * picture prevents the lock.
 */
#include "EditorFixture.h"

#include "editor/ModifierBits.h"
#include "platform/SyntheticInput.h"
#include "platform/Utf8View.h"

namespace {

QString word(const ModifierKey& key) {
    // A modifier's segment text is its word plus "+", as in "Ctrl+".
    return fromUtf8View(key.word) + QLatin1Char('+');
}

} // namespace

TEST_F(EditorTest, EachModifierKeyShowsItsPicturesLocksAndReleases) {
    for (const ModifierKey& modifier : kModifierKeys) {
        const std::string_view name = modifier.name;
        SCOPED_TRACE(std::string(name));
        const ControlBounds bounds = KeyBounds(name);
        const QPoint at(bounds.centreX(), bounds.centreY());

        SyntheticInput::PressAt(form(), at.x(), at.y());
        EXPECT_EQ(pictureOf(name), fromUtf8View(modifier.pressPicture));
        // A press starts Timer1, opening the window in which a second click counts.
        EXPECT_TRUE(form().Timer1.Enabled());
        SyntheticInput::ReleaseAt(form(), at.x(), at.y());
        EXPECT_EQ(pictureOf(name), fromUtf8View(modifier.singleClickPicture));
        // The second click inside the open window locks the key. Mod_Lock and Mod_Flags both hold
        // its bit, the timer stops, and one pending line holds the key's word.
        click(name);
        EXPECT_EQ(pictureOf(name), fromUtf8View(modifier.lockedPicture));
        EXPECT_EQ(state().Mod_Lock, modifier.bit);
        EXPECT_EQ(state().Mod_Flags, modifier.bit);
        EXPECT_FALSE(form().Timer1.Enabled());
        EXPECT_EQ(segments(), QStringList{word(modifier)});
        EXPECT_EQ(state().Mod_Line, 1);

        // Click then tick releases the key. Its pending line disappears, and no stroke was ever
        // added.
        singleClick(name);
        EXPECT_EQ(pictureOf(name), fromUtf8View(modifier.singleClickPicture));
        EXPECT_EQ(state().Mod_Lock, 0);
        EXPECT_EQ(state().Mod_Flags, 0);
        EXPECT_TRUE(segments().isEmpty());
        EXPECT_EQ(state().Mod_Line, 0);
        EXPECT_TRUE(strokes().isEmpty());
    }
}

TEST_F(EditorTest, OneClickOnAnUnlockedModifierChangesNothingButItsPicture) {
    // One click followed by a tick closes the window, so only the picture changes. KeyA still
    // composes the plain "0,04".
    singleClick("KeyCtrl2L");
    EXPECT_EQ(state().Mod_Flags, 0);
    EXPECT_TRUE(segments().isEmpty());
    click("KeyA");
    EXPECT_EQ(strokes(), QStringList{"0,04"});
    EXPECT_EQ(segments(), QStringList{"a"});
}

TEST_F(EditorTest, ALockedModifierAppliesToEveryStrokeUntilReleased) {
    doubleClick("KeyShift1L");
    click("KeyA");
    EXPECT_EQ(segments(), QStringList{"Shift+A"});
    click("Key15L");
    singleClick("KeyShift1L");
    click("KeyA");
    EXPECT_EQ(segments(), (QStringList{"Shift+A", "Shift+!", "a"}));
    // Left Shift raises the modifier value from 0 to 2. After the release, KeyA is back to 0.
    EXPECT_EQ(strokes(), (QStringList{"2,04", "2,30", "0,04"}));
    expectInStep();
}

TEST_F(EditorTest, TwoClicksFormADoubleClickOnlyWithinOneTimerWindow) {
    click("KeyShift1L");
    // The tick closes the window and stops the timer, so the next click counts as a first click
    // again: Click_Count is 1 and nothing locks.
    tick();
    EXPECT_FALSE(form().Timer1.Enabled());
    click("KeyShift1L");
    EXPECT_EQ(state().Mod_Lock, 0);
    EXPECT_EQ(state().Click_Count, 1);

    tick();
    const ControlBounds shift = KeyBounds("KeyShift1L");
    SyntheticInput::PressAt(form(), shift.left + 5, shift.top + 5);
    // A tick during a press does not close the window, because the release has not been counted
    // yet.
    tick(); // no release counted yet: the window stays open
    EXPECT_TRUE(form().Timer1.Enabled());
    SyntheticInput::ReleaseAt(form(), shift.left + 5, shift.top + 5);
    click("KeyShift1L");
    EXPECT_EQ(state().Mod_Lock, ModBit::LeftShift);
}

TEST_F(EditorTest, QuickClicksOnTwoModifierKeysLockTheSecond) {
    click("KeyShift1L");
    // The second quick click lands on another key, so that key, not Shift, is the one that locks.
    click("KeyCtrl1L");
    EXPECT_EQ(state().Mod_Lock, ModBit::LeftCtrl);
    EXPECT_EQ(segments(), QStringList{"Ctrl+"});
}

TEST_F(EditorTest, ShiftThenCtrlLockedGiveOneModifierLineAndCtrlShiftStrokes) {
    doubleClick("KeyShift1L");
    doubleClick("KeyCtrl1L");
    // The pending line lists the modifiers in locking order, but the stroke's segment puts Ctrl
    // first. Both modifiers make the value 3, shown as "03" in hex.
    EXPECT_EQ(segments(), QStringList{"Shift+Ctrl+"});
    click("KeyA");
    EXPECT_EQ(segments(), QStringList{"Ctrl+Shift+A"});
    EXPECT_EQ(strokes(), QStringList{"3,04"});
    EXPECT_EQ(hexLines(), QStringList{"03,04"});
    expectInStep();
}

struct ShiftReleaseCase {
    const char* shift;
    // Mod_Line is expected to be the number of segments after the release minus one. That is 1
    // when a new "Ctrl+" line is pending, and 0 otherwise.
    QStringList segmentsAfter;
};

class ShiftReleaseTest : public EditorTest,
                         public ::testing::WithParamInterface<ShiftReleaseCase> {};

// With right Ctrl still locked and no modifier line pending, a right-hand release shows the
// remaining modifiers in a new line; a left-hand one adds none.
TEST_P(ShiftReleaseTest, ReleaseWhileRightCtrlStaysLocked) {
    const ShiftReleaseCase& c = GetParam();
    doubleClick(c.shift);
    doubleClick("KeyCtrl2L");
    click("KeyA");
    singleClick(c.shift);
    EXPECT_EQ(segments(), c.segmentsAfter);
    EXPECT_EQ(state().Mod_Line, c.segmentsAfter.size() - 1);
    EXPECT_EQ(state().Mod_Flags, ModBit::RightCtrl);
    singleClick("KeyCtrl2L");
    // Releasing Ctrl drops any pending line, leaving only the stroke's segment.
    EXPECT_EQ(segments(), QStringList{c.segmentsAfter.first()});
    expectInStep();
}

INSTANTIATE_TEST_SUITE_P(Sides, ShiftReleaseTest,
                         ::testing::Values(ShiftReleaseCase{"KeyShift2L",
                                                            {"Ctrl+Shift+A", "Ctrl+"}},
                                           ShiftReleaseCase{"KeyShift1L", {"Ctrl+A"}}),
                         [](const ::testing::TestParamInfo<ShiftReleaseCase>& info) {
                             return std::string(info.param.shift);
                         });

TEST_F(EditorTest, ReleasingALeftKeyRewritesAPendingModifierLine) {
    doubleClick("KeyShift1L");
    doubleClick("KeyCtrl1L");
    // With the line still pending, releasing Shift rewrites it to "Ctrl+" instead of adding
    // another.
    singleClick("KeyShift1L");
    EXPECT_EQ(segments(), QStringList{"Ctrl+"});
    EXPECT_EQ(state().Mod_Line, 1);
}

TEST_F(EditorTest, ReleasingOneAltKeyWhileTheOtherStaysLockedDropsAltFromTheLine) {
    doubleClick("KeyAlt2L");
    doubleClick("KeyAlt1L");
    // Both Alt keys together show one "Alt+".
    EXPECT_EQ(segments(), QStringList{"Alt+"});
    singleClick("KeyAlt2L");
    // Releasing right Alt empties the line even though left Alt stays set in Mod_Flags.
    EXPECT_EQ(segments(), QStringList{""});
    EXPECT_EQ(state().Mod_Flags, ModBit::LeftAlt);
}

struct AltReleaseCase {
    const char* name;
    const char* alt;
    std::vector<const char*> digits;
    QStringList strokesAfter;
    QStringList hexAfter;
};

class AltReleaseTest : public EditorTest, public ::testing::WithParamInterface<AltReleaseCase> {};

// Releasing Alt after a one-digit Alt code lowers that stroke's modifier value by 8; longer
// codes stay as they are.
TEST_P(AltReleaseTest, ReleaseEndsTheAltCode) {
    const AltReleaseCase& c = GetParam();
    doubleClick(c.alt);
    click("KeyNum1L");
    for (const char* digit : c.digits) {
        click(digit);
    }
    singleClick(c.alt);
    // With left Alt, two digits give 132 and one digit gives 124, which is 132 - 8. The hex column
    // shows the same values, since 124 = 0x7C and 97 = 0x61.
    EXPECT_EQ(strokes(), c.strokesAfter);
    EXPECT_EQ(hexLines(), c.hexAfter);
    EXPECT_EQ(state().Alt_Code, 0);
    EXPECT_EQ(state().Alt_First, 0);
    EXPECT_EQ(state().Mod_Text, "");
    // KeyNum7 composes the digit 9 here, and the Alt code's segment is kept after the release.
    EXPECT_TRUE(segments().size() == 1 && segments().first().startsWith("Alt+9"));
}

INSTANTIATE_TEST_SUITE_P(
    Digits, AltReleaseTest,
    ::testing::Values(
        AltReleaseCase{"LeftAltOneDigit", "KeyAlt1L", {"KeyNum7"}, {"124,97"}, {"7C,61"}},
        AltReleaseCase{"RightAltOneDigit", "KeyAlt2L", {"KeyNum7"}, {"184,97"}, {"B8,61"}},
        AltReleaseCase{"TwoDigits",
                       "KeyAlt1L",
                       {"KeyNum7", "KeyNum8"},
                       {"132,97", "132,92"},
                       {"84,61", "84,5C"}}),
    [](const ::testing::TestParamInfo<AltReleaseCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(EditorTest, LockingShiftOrCtrlEndsARunningAltCode) {
    doubleClick("KeyAlt1L");
    click("KeyNum1L");
    click("KeyNum7");
    // Locking Ctrl ends the code: "Alt+9" stays as its own line, and a new pending line
    // "Alt+Ctrl+" opens.
    doubleClick("KeyCtrl1L");
    EXPECT_EQ(state().Alt_Code, 0);
    EXPECT_EQ(state().Alt_First, 0);
    EXPECT_EQ(segments(), (QStringList{"Alt+9", "Alt+Ctrl+"}));
    click("KeyNum8"); // Ctrl is held: an ordinary stroke
    EXPECT_EQ(segments(), (QStringList{"Alt+9", "Ctrl+Alt+4"}));
    expectInStep();
}

// l_Shift_h.gif is the picture for KeyShift1L's locked state. Without it the double click locks
// nothing and opens no line.
TEST_F(EditorTest, AMissingLockedPictureStopsTheLock) {
    RecordingErrorDisplay errors;
    removePicture("l_Shift_h.gif");
    doubleClick("KeyShift1L");
    EXPECT_EQ(errors.messages().size(), 1);
    EXPECT_EQ(state().Mod_Lock, 0);
    EXPECT_TRUE(segments().isEmpty());
}
