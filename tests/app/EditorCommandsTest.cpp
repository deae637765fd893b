// The editor's commands: cancel, program, delete all, delete, and closing the window.

#include "ProgramFixture.h"

#include "platform/SyntheticInput.h"

#include <QDir>
#include <QFile>

namespace {

// Slot 41 (Key_10 in "MOD0") holding the two strokes a and b.
const QByteArray kOldKeyCode("a\r\nb\r\n");
const QByteArray kOldKeyNum("0,04\r\n0,05\r\n");
const QByteArray kOldLineBuf("1\r\n1\r\n");

class EditorCommandsTest : public ProgramTest {
protected:
    EditorCommandsTest() { writeSlot(41, kOldKeyCode, kOldKeyNum, kOldLineBuf); }

    void expectSlotUnchanged() {
        EXPECT_EQ(slotFile("KeyCode41.txt"), kOldKeyCode);
        EXPECT_EQ(slotFile("KeyNum41.txt"), kOldKeyNum);
        EXPECT_EQ(slotFile("LineBuf41.txt"), kOldLineBuf);
    }
    // Left Alt locked (NumLock must be on), then the numeric-pad digits 9, 4 and 8.
    void typeThreeDigitAltCode() {
        doubleClickEditorKey("KeyAlt1L");
        for (const char* digit : {"KeyNum7", "KeyNum8", "KeyNum6"}) {
            clickEditorKey(digit);
        }
    }
    void editorTick() { editor().Timer1Timer(nullptr); }
};

} // namespace

TEST_F(EditorCommandsTest, ProgramWithNoStrokesClearsTheKey) {
    findKeypad();
    clickKeypadKey("Key_10");
    clickEditorButton(*editor().SpeedButton3); // delete all
    clickEditorButton(*editor().SpeedButton2);
    for (const char* name : {"KeyCode41.txt", "KeyNum41.txt", "LineBuf41.txt"}) {
        EXPECT_EQ(slotFile(name), QByteArray()) << name;
    }
    EXPECT_EQ(look("Key_10"), "plain");
    tick();
    EXPECT_EQ(reportsReceived(), expectedReport({{1, 0x55}, {2, 41}, {3, 0xFF}}));
}

TEST_F(EditorCommandsTest, ProgramWithoutAKeypadIsRefusedAndSavesNothing) {
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_keypadNode))); // the keypad is unplugged
    tick(3);
    ASSERT_EQ(statusText(), "USB Device detect...");
    clickKeypadKey("Key_10");
    clickEditorKey("KeyQ");
    clickEditorButton(*editor().SpeedButton2);
    EXPECT_FALSE(editor().Visible());
    EXPECT_TRUE(keypad().Visible());
    EXPECT_EQ(state().Scan_Count, 16);
    expectSlotUnchanged();
    tick();
    EXPECT_EQ(statusText(), "USB Keyboar remove or USB not get device");
    EXPECT_EQ(state().Send_Req, 0);

    clickKeypadKey("Key_10");
    EXPECT_EQ(state().Key_No, 41);
    EXPECT_TRUE(editor().Visible());
    EXPECT_EQ(editor().KeyCodex->Text(), "ab");
}

TEST_F(EditorCommandsTest, CancelLeavesTheSlotAsItWas) {
    findKeypad();
    clickKeypadKey("Key_10");
    clickEditorKey("KeyQ");
    clickEditorButton(*editor().SpeedButton1);
    expectSlotUnchanged();
    EXPECT_EQ(look("Key_10"), "marked");
    EXPECT_TRUE(keypad().Visible());
    EXPECT_EQ(state().Prog_Step, 0);
}

TEST_F(EditorCommandsTest, TheCloseButtonRunsTheCloseHandling) {
    clickKeypadKey("Key_10");
    doubleClickEditorKey("KeyShift1L");
    clickEditorKey("KeyNum1L");
    keypad().Memo1->Lines().Add("stale");
    SyntheticInput::RequestClose(editor());
    EXPECT_FALSE(editor().Visible());
    EXPECT_TRUE(keypad().Visible());
    EXPECT_EQ(state().Mod_Flags, 0);
    EXPECT_EQ(state().Mod_Lock, 0);
    EXPECT_EQ(state().Mod_Line, 0);
    EXPECT_EQ(editor().NumShape->BrushColor(), clBlack);
    EXPECT_EQ(editor().keyImage(*findKeyboardKey("KeyShift1L")).Picture().fileName(),
              m_dir.file("BMP/l_shift.gif"));
    EXPECT_EQ(keypad().Memo1->Lines().Count(), 0);
    EXPECT_TRUE(keypad().Memo1->Focused());
    expectSlotUnchanged();
}

TEST_F(EditorCommandsTest, DeleteRemovesAllStrokesOfAnAltCodeFreshOrReloaded) {
    findKeypad();
    clickKeypadKey("Key_10");
    clickEditorKey("KeyNum1L");
    typeThreeDigitAltCode();
    clickEditorKey("KeyAlt1L"); // released
    editorTick();
    ASSERT_EQ(editor().KeyCodex->Text(), "abAlt+9+4+8");
    ASSERT_EQ(strokes().size(), 5);

    clickEditorButton(*editor().SpeedButton4);
    EXPECT_EQ(editor().KeyCodex->Text(), "ab");
    EXPECT_EQ(strokes(), (QStringList{"0,04", "0,05"}));
    EXPECT_EQ(editor().Hex_Text->Lines().Count(), 0); // the loaded strokes have no hex lines
    EXPECT_EQ(editor().Text_Lines->Caption(), "2");

    // Saved and opened again, the segment still stands for its three strokes.
    typeThreeDigitAltCode();
    clickEditorButton(*editor().SpeedButton2);
    EXPECT_EQ(slotFile("KeyCode41.txt"), QByteArray("a\r\nb\r\nAlt+9+4+8\r\n"));
    EXPECT_EQ(slotFile("LineBuf41.txt"), QByteArray("1\r\n1\r\n9\r\n"));
    clickKeypadKey("Key_10");
    ASSERT_EQ(strokes().size(), 5);
    clickEditorButton(*editor().SpeedButton4);
    EXPECT_EQ(editor().KeyCodex->Text(), "ab");
    EXPECT_EQ(strokes(), (QStringList{"0,04", "0,05"}));
    EXPECT_EQ(segments(), (QStringList{"a", "b"}));
}

TEST_F(EditorCommandsTest, DeleteAllKeepsHeldModifiersAndEndsARunningAltCode) {
    clickKeypadKey("Key_10");
    doubleClickEditorKey("KeyShift2L");
    clickEditorButton(*editor().SpeedButton3);
    EXPECT_EQ(state().Mod_Flags, 0x20);
    EXPECT_EQ(state().Mod_Text, "Shift+");
    EXPECT_EQ(editor().KeyCodex->Text(), "");
    EXPECT_EQ(editor().Text_Lines->Caption(), "0");
    EXPECT_TRUE(strokes().isEmpty());
    clickEditorKey("KeyShift2L"); // released
    editorTick();

    // An Alt code cleared midway: the next digits make a code of their own.
    clickEditorKey("KeyNum1L");
    typeThreeDigitAltCode();
    clickEditorButton(*editor().SpeedButton3);
    clickEditorKey("KeyNum9"); // 5
    clickEditorKey("KeyNum11"); // 1
    EXPECT_EQ(segments(), QStringList{"Alt+5+1"});
    EXPECT_EQ(state().Grp_Count[1], 2);
    EXPECT_EQ(strokes().size(), 2);
}

TEST_F(EditorCommandsTest, DeleteTakesTheLastSegmentShownNotThePendingModifierLine) {
    clickKeypadKey("Key_10");
    doubleClickEditorKey("KeyCtrl1L");
    ASSERT_EQ(segments(), (QStringList{"a", "b", "Ctrl+"}));
    clickEditorButton(*editor().SpeedButton4);
    EXPECT_EQ(segments(), QStringList{"a"});
    EXPECT_EQ(strokes(), QStringList{"0,04"});
    EXPECT_EQ(editor().KeyCodex->Text(), "a");
    clickEditorKey("KeyC");
    EXPECT_EQ(editor().KeyCodex->Text(), "aCtrl+c");
}

TEST_F(EditorCommandsTest, ProgramWithShiftLockedSavesTheModifierLineLast) {
    findKeypad();
    clickKeypadKey("Key_10");
    doubleClickEditorKey("KeyShift1L");
    clickEditorButton(*editor().SpeedButton2);
    EXPECT_EQ(slotFile("KeyCode41.txt"), QByteArray("a\r\nb\r\nShift+\r\n"));
    EXPECT_EQ(slotFile("KeyNum41.txt"), kOldKeyNum);
    EXPECT_EQ(slotFile("LineBuf41.txt"), QByteArray("1\r\n1\r\n6\r\n"));
    clickKeypadKey("Key_10");
    EXPECT_EQ(editor().KeyCodex->Text(), "abShift+");
}

TEST_F(EditorCommandsTest, AFailedSaveKeepsTheEditorOpenAndSendsNothing) {
    findKeypad();
    clickKeypadKey("Key_10");
    clickEditorKey("KeyQ");
    {
        // A disk that fills up: every slot file keeps its old content.
        RecordingErrorDisplay errors;
        ScopedFileSizeLimit diskFull(4);
        clickEditorButton(*editor().SpeedButton2);
        ASSERT_EQ(errors.messages().size(), 1);
        EXPECT_TRUE(errors.messages()[0].startsWith("Cannot create file"));
    }
    expectSlotUnchanged();
    {
        // No log folder at all.
        ASSERT_TRUE(QDir(m_dir.path()).rename("log", "log.away"));
        RecordingErrorDisplay errors;
        clickEditorButton(*editor().SpeedButton2);
        ASSERT_EQ(errors.messages().size(), 1);
        EXPECT_TRUE(errors.messages()[0].contains("log/KeyCode41.txt"));
        ASSERT_TRUE(QDir(m_dir.path()).rename("log.away", "log"));
    }
    EXPECT_TRUE(editor().Visible());
    EXPECT_EQ(editor().KeyCodex->Text(), "abq");
    EXPECT_EQ(strokes(), (QStringList{"0,04", "0,05", "0,20"}));
    EXPECT_EQ(state().Send_Req, 0);
    EXPECT_EQ(state().Prog_Step, 0);
    tick();
    EXPECT_EQ(reportsReceived(), QByteArray());
    expectSlotUnchanged();
}
