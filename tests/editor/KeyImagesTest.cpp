/*
 * Tests the editor form's key images against the keyboard table: where each image lies, its
 * built-in picture and whether it is enabled. It also checks the swap between pressed and normal
 * picture on press and release, and which segment and stroke line a click composes. Further cases
 * cover NumLock and CapsLock, keypad digits joining an Alt code under given modifier states, and
 * what a click does when a picture file in BMP/ has been removed.
 */
#include "EditorFixture.h"

#include "editor/ModifierBits.h"
#include "platform/BuiltinPictures.h"
#include "platform/SyntheticInput.h"
#include "platform/Utf8View.h"

namespace {} // namespace

TEST_F(EditorTest, EveryKeyImageLiesAtItsPlaceWithItsDesignPicture) {
    for (const KeyboardKey& row : kKeyboardKeys) {
        const QString name = fromUtf8View(row.name);
        SCOPED_TRACE(name.toStdString());
        // Each table row must name a form component, and that component must be the very image
        // keyImage returns for the row.
        auto* image = dynamic_cast<TImage*>(form().FindComponent(name));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image, &form().keyImage(row));
        EXPECT_EQ(QRect(image->Left(), image->Top(), image->Width(), image->Height()),
                  QRect(row.x, row.y, row.width, row.height));
        EXPECT_EQ(image->Picture().fileName(),
                  BuiltinPicture(QStringLiteral("editor/keys/") + name));
        EXPECT_TRUE(image->Transparent());
        // Only the CapsLock row's image is disabled.
        EXPECT_EQ(image->Enabled(), row.kind != KeyKind::CapsLock);
    }
}

TEST_F(EditorTest, TheListCaptionsAreHidden) {
    EXPECT_EQ(form().Dec_Label->Caption(), "十進制");
    EXPECT_EQ(form().Hex_Label->Caption(), "十六進制");
    EXPECT_FALSE(form().Dec_Label->Visible());
    EXPECT_FALSE(form().Hex_Label->Visible());
}

TEST_F(EditorTest, PressShowsThePressedPictureAndReleaseComposes) {
    const ControlBounds keyQ = KeyBounds("KeyQ");
    // Uses the right button. The press alone swaps to the pressed picture, but nothing is composed
    // until the release.
    SyntheticInput::PressAt(form(), keyQ.centreX(), keyQ.centreY(), TMouseButton::mbRight);
    EXPECT_EQ(pictureOf("KeyQ"), "Q_h.gif");
    EXPECT_TRUE(strokes().isEmpty());
    SyntheticInput::ReleaseAt(form(), keyQ.centreX(), keyQ.centreY(), TMouseButton::mbRight);
    EXPECT_EQ(pictureOf("KeyQ"), "Q.gif");
    EXPECT_EQ(segments(), QStringList{"q"});
    // A stroke line is the modifier value, here 0, followed by the key's table code string ",20".
    EXPECT_EQ(strokes(), QStringList{"0,20"});
}

TEST_F(EditorTest, ClickedKeysComposeTheirTableStrokes) {
    struct Row {
        const char* key;
        const char* segment;
        const char* strokeLine;
    };
    // Different images can give the same stroke: both Enter images give "0,88", and WIN and Image2
    // both give "8,0".
    const Row rows[] = {
        {"KeyE", "e", "0,08"},           {"KeyEnter1L", "Enter", "0,88"},
        {"KeyEnter2L", "Enter", "0,88"}, {"Key16L", "2", "0,31"},
        {"WIN", "START", "8,0"},         {"Image2", "START", "8,0"},
        {"KeyNum14", "Del", "0,99"},     {"KeyNum9", " ", "0,93"},
        {"App", "App", "0,101"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        click(row.key);
        EXPECT_EQ(segments().last(), row.segment);
        EXPECT_EQ(strokes().last(), row.strokeLine);
        // No click, not even on WIN, leaves the Windows bit set in Mod_Flags.
        EXPECT_EQ(state().Mod_Flags & ModBit::Windows, 0);
    }
    expectInStep();
}

TEST_F(EditorTest, AClickInTheStripOverTheEnterKeyReachesKey31L) {
    // This point lies where KeyEnter1L and Key31L overlap. Key31L comes later in the table, so it
    // takes the click.
    const QPoint strip(589, 166);
    SyntheticInput::PressAt(form(), strip.x(), strip.y());
    EXPECT_EQ(pictureOf("Key31L"), "r_br_h.gif");
    SyntheticInput::ReleaseAt(form(), strip.x(), strip.y());
    EXPECT_EQ(segments(), QStringList{"]"});
    EXPECT_EQ(strokes(), QStringList{"0,50"});
    // The Enter key keeps its built-in picture, whose name starts with ":/".
    EXPECT_TRUE(pictureOf("KeyEnter1L").startsWith(":/"));
}

TEST_F(EditorTest, TheCapsLockImageDoesNothing) {
    click("KeyCap");
    EXPECT_TRUE(pictureOf("KeyCap").startsWith(":/"));
    EXPECT_TRUE(segments().isEmpty());
    EXPECT_TRUE(strokes().isEmpty());
    EXPECT_EQ(state().Mod_Flags, 0);
}

TEST_F(EditorTest, NumLockTogglesItsBitAndIndicatorWithoutAStroke) {
    click("KeyNum1L");
    // Toggles the NumLock bit and turns the indicator shape green, then black on the second click.
    EXPECT_EQ(state().Mod_Flags, ModBit::NumLock);
    EXPECT_EQ(form().NumShape->BrushColor(), clGreen);
    EXPECT_EQ(pictureOf("KeyNum1L"), "NumLock.gif");
    click("KeyNum1L");
    EXPECT_EQ(state().Mod_Flags, 0);
    EXPECT_EQ(form().NumShape->BrushColor(), clBlack);
    EXPECT_TRUE(strokes().isEmpty());
    // The line-count caption stays "0" because no stroke was composed.
    EXPECT_EQ(form().Text_Lines->Caption(), "0");
}

struct PadDigitCase {
    const char* name;
    bool numLock;
    // When false, the test sets the Alt bit in Mod_Flags directly, skipping the double click that
    // locks the key.
    bool altLocked;            // else Alt is held without being locked
    const char* otherModifier; // locked as well, or nullptr
    // The expected outcome for the case.
    bool joinsAltCode;
};

class PadDigitAltCodeTest : public EditorTest,
                            public ::testing::WithParamInterface<PadDigitCase> {};

TEST_P(PadDigitAltCodeTest, DigitJoinsAnAltCodeOnlyUnderALockedAltWithNumLockOn) {
    const PadDigitCase& c = GetParam();
    if (c.altLocked) {
        doubleClick("KeyAlt1L");
    } else {
        // Sets only the flag bit; the Alt key's image is never clicked.
        state().Mod_Flags |= ModBit::LeftAlt;
    }
    if (c.otherModifier != nullptr) {
        doubleClick(c.otherModifier);
    }
    if (c.numLock) {
        click("KeyNum1L");
    }
    const QString modTextBefore = state().Mod_Text;
    click("KeyNum5"); // 7
    // The first digit starts the code, so Alt_Code becomes 1.
    EXPECT_EQ(state().Alt_Code, c.joinsAltCode ? 1 : 0);
    if (c.joinsAltCode) {
        EXPECT_EQ(state().Num_Text, "7");
        EXPECT_EQ(segments(), QStringList{"Alt+7"});
        click("KeyNum5");
        // Num_Text holds the piece the second digit adds, "+7", and the segment grows to
        // "Alt+7+7".
        EXPECT_EQ(state().Num_Text, "+7");
        EXPECT_EQ(segments(), QStringList{"Alt+7+7"});
    } else {
        // With no code started, Alt_First stays 0 and the digit never reaches the modifier text.
        EXPECT_EQ(state().Alt_First, 0);
        EXPECT_FALSE(state().Mod_Text.contains(u'7'));
    }
    expectInStep();
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, PadDigitAltCodeTest,
    ::testing::Values(PadDigitCase{"AltLockedNumLockOn", true, true, nullptr, true},
                      PadDigitCase{"NumLockOff", false, true, nullptr, false},
                      PadDigitCase{"AltNotLocked", true, false, nullptr, false},
                      PadDigitCase{"ShiftLockedToo", true, true, "KeyShift2L", false},
                      PadDigitCase{"CtrlLockedToo", true, true, "KeyCtrl1L", false}),
    [](const ::testing::TestParamInfo<PadDigitCase>& info) { return info.param.name; });

TEST_F(EditorTest, AMissingNormalPictureComposesNothing) {
    // Collects the error messages shown while it is alive.
    RecordingErrorDisplay errors;
    removePicture("Q.gif");
    click("KeyQ");
    // Exactly one message, naming the missing file. The pressed picture stays up and nothing is
    // composed.
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages().first().contains("Q.gif"));
    EXPECT_EQ(pictureOf("KeyQ"), "Q_h.gif");
    EXPECT_TRUE(strokes().isEmpty());
    EXPECT_TRUE(segments().isEmpty());
}

TEST_F(EditorTest, AMissingPadDigitPictureSkipsTheAltCodeStep) {
    doubleClick("KeyAlt1L");
    click("KeyNum1L");
    RecordingErrorDisplay errors;
    // Num_9.gif is KeyNum7's picture. Without it no Alt code starts and Mod_Text stays "Alt+".
    removePicture("Num_9.gif");
    click("KeyNum7");
    EXPECT_EQ(errors.messages().size(), 1);
    EXPECT_EQ(state().Alt_Code, 0);
    EXPECT_EQ(state().Mod_Text, "Alt+");
    EXPECT_TRUE(strokes().isEmpty());
}

TEST_F(EditorTest, AMissingPressedPictureKeepsThePreviousPicture) {
    RecordingErrorDisplay errors;
    removePicture("Q_h.gif");
    click("KeyQ");
    EXPECT_EQ(errors.messages().size(), 1);
    // Loading the pressed picture fails, so the normal picture stays, yet the stroke is still
    // composed.
    EXPECT_EQ(pictureOf("KeyQ"), "Q.gif");
    EXPECT_EQ(strokes(), QStringList{"0,20"});
}

TEST_F(EditorTest, NumLockTogglesEvenWhenItsPictureIsMissing) {
    RecordingErrorDisplay errors;
    removePicture("NumLock.gif");
    click("KeyNum1L");
    EXPECT_EQ(errors.messages().size(), 1);
    // The bit and the indicator change even though the picture failed to load.
    EXPECT_EQ(state().Mod_Flags, ModBit::NumLock);
    EXPECT_EQ(form().NumShape->BrushColor(), clGreen);
}
