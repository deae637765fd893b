// What a screen reader finds in the windows, through Qt's accessibility interface.

#include "ControlLookup.h"
#include "ProgramFixture.h"

#include <QAccessible>
#include <QSet>
#include <QWidget>

namespace {

QAccessibleInterface* accessible(const TControl& control) {
    return QAccessible::queryAccessibleInterface(control.widget());
}

// The Name text is what a screen reader announces for the control.
QString accessibleName(const TControl& control) {
    return accessible(control)->text(QAccessible::Name);
}

} // namespace

TEST_F(ProgramTest, KeysAndButtonsAreButtonsWithNamesAPersonUnderstands) {
    // A keypad key's name includes its slot, which depends on the mode. Key_9 is slot 40 here and
    // slot 2 after switchMode.
    const std::pair<const TControl*, const char*> named[] = {
        {&ControlNamed(keypad(), "Key_17"), "Key 7 / Home, slot 8"},
        {&ControlNamed(keypad(), "Key_9"), "Key Esc, slot 40"},
        {&ControlNamed(editor(), "KeyQ"), "Q"},
        {&ControlNamed(editor(), "KeyShift1L"), "Shift left"},
        {&ControlNamed(editor(), "KeyCtrl2L"), "Ctrl right"},
        {&ControlNamed(editor(), "KeyNum5"), "Keypad 7"},
        {&ControlNamed(editor(), "KeyEnter2L"), "Keypad Enter"},
        {editor().SpeedButton2, "Program"},
        {editor().SpeedButton3, "Delete all"},
    };
    for (const auto& [control, name] : named) {
        // The trace labels any failure with the control's name, so a mismatch shows which of the
        // nine entries it was.
        SCOPED_TRACE(control->Name().toStdString());
        EXPECT_EQ(accessibleName(*control), QString::fromUtf8(name));
        EXPECT_EQ(accessible(*control)->role(), QAccessible::Button);
    }

    switchMode();
    EXPECT_EQ(accessibleName(ControlNamed(keypad(), "Key_9")), "Key Esc, slot 2");
}

// Gathers every keypad and keyboard key picture from both windows. Each must have an accessible
// name that is non-empty and unique, so that any two keys can be told apart by ear.
TEST_F(ProgramTest, EveryKeyHasANameOfItsOwn) {
    QSet<QString> names;
    std::vector<const TControl*> keys;
    for (const KeypadKey& key : kKeypadKeys) {
        keys.push_back(&keypad().keyImage(key));
    }
    for (const KeyboardKey& key : kKeyboardKeys) {
        keys.push_back(&editor().keyImage(key));
    }
    for (const TControl* key : keys) {
        const QString name = accessibleName(*key);
        EXPECT_FALSE(name.isEmpty()) << key->Name().toStdString();
        // Checking before inserting reports the second key that carries a duplicated name.
        EXPECT_FALSE(names.contains(name)) << name.toStdString() << " twice";
        names.insert(name);
    }
}

TEST_F(ProgramTest, AScreenReaderPressesKeysAndReadsTheMacroAndTheStatus) {
    // Opening Key_9 brings up the editor, so that its keys can be pressed next.
    clickKeypadKey("Key_9");
    QAccessibleInterface* keyQ = accessible(ControlNamed(editor(), "KeyQ"));
    ASSERT_TRUE(keyQ->actionInterface());
    // pressAction is what a screen reader invokes. It must record the same stroke a click would,
    // here "0,20" for Q.
    keyQ->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(strokes(), QStringList{"0,20"});

    QAccessibleInterface* macro = accessible(*editor().KeyCodex);
    EXPECT_EQ(macro->text(QAccessible::Name), "Macro");
    ASSERT_TRUE(macro->textInterface());
    // Reading from 0 to characterCount must give the control's whole text. The next check stops
    // this from passing when both texts are empty.
    EXPECT_EQ(macro->textInterface()->text(0, macro->textInterface()->characterCount()),
              editor().KeyCodex->Text());
    EXPECT_FALSE(editor().KeyCodex->Text().isEmpty());

    // After SpeedButton1, findKeypad locates the keypad window so that its status bar can be read.
    // The status bar must carry the StatusBar role and the device message as its name.
    clickEditorButton(*editor().SpeedButton1);
    findKeypad();
    QAccessibleInterface* status = accessible(*keypad().StatusBar);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    EXPECT_EQ(status->text(QAccessible::Name), "USB Keyboard Device get");
}
