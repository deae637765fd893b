// The editor's commands: cancel, program, delete all, delete, and closing the window.

#include "ControlLookup.h"
#include "ProgramFixture.h"

#include "platform/SyntheticInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

// Slot 41 (Key_10 in "MOD0") holding the two strokes a and b.
const QByteArray kOldKeyCode("a\r\nb\r\n");
const QByteArray kOldKeyNum("0,04\r\n0,05\r\n");
const QByteArray kOldLineBuf("1\r\n1\r\n");

class EditorCommandsTest : public ProgramTest {
protected:
    EditorCommandsTest() { m_dir.writeSlot(41, kOldKeyCode, kOldKeyNum, kOldLineBuf); }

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

// Without a keypad nothing is saved or sent, but the macro stays in the open editor, to be
// programmed once the keypad is plugged in.
TEST_F(EditorCommandsTest, ProgramWithoutAKeypadKeepsTheMacroInTheEditor) {
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_keypadNode))); // the keypad is unplugged
    tick(3);
    ASSERT_EQ(statusText(), "USB Device detect...");
    clickKeypadKey("Key_10");
    clickEditorKey("KeyQ");
    {
        RecordingErrorDisplay errors;
        clickEditorButton(*editor().SpeedButton2);
        ASSERT_EQ(errors.messages().size(), 1);
        EXPECT_TRUE(errors.messages()[0].startsWith("No keypad has been found"))
            << errors.messages()[0].toStdString();
    }
    EXPECT_TRUE(editor().Visible());
    EXPECT_FALSE(keypad().Visible());
    EXPECT_EQ(editor().KeyCodex->Text(), "abq");
    EXPECT_EQ(strokes(), (QStringList{"0,04", "0,05", "0,20"}));
    EXPECT_EQ(state().Scan_Count, 16);
    EXPECT_EQ(state().Stat_No, 6);
    expectSlotUnchanged();
    tick();
    EXPECT_EQ(keypad().StatusBar->SimpleText(), "USB Keyboar remove or USB not get device");
    EXPECT_EQ(state().Send_Req, 0);

    // The keypad is plugged in again and found by the next search: the same macro goes out.
    writeFileBytes(QString::fromStdString(m_keypadNode), QByteArray());
    tick(16);
    ASSERT_EQ(state().Dev_Found, 1);
    clickEditorButton(*editor().SpeedButton2);
    EXPECT_FALSE(editor().Visible());
    EXPECT_EQ(slotFile("KeyCode41.txt"), QByteArray("a\r\nb\r\nq\r\n"));
    tick();
    EXPECT_EQ(reportsReceived(),
              expectedReport({{1, 0x55}, {2, 41}, {4, 0x04}, {6, 0x05}, {8, 0x14}, {9, 0xFF}}));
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
    EXPECT_EQ(ControlNamed<TImage>(editor(), "KeyShift1L").Picture().fileName(),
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
    clickEditorKey("KeyNum9");  // 5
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
    // A disk that fills up at once, or after the KeyCode file (9 bytes) while writing the
    // KeyNum file (18 bytes): either way every slot file keeps its old content.
    for (const long long room : {4, 10}) {
        SCOPED_TRACE(room);
        RecordingErrorDisplay errors;
        ScopedFileSizeLimit diskFull(room);
        clickEditorButton(*editor().SpeedButton2);
        ASSERT_EQ(errors.messages().size(), 1);
        EXPECT_TRUE(errors.messages()[0].startsWith("Cannot create file"));
        expectSlotUnchanged();
    }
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

    // The key still opens as it was.
    editor().SpeedButton1->Click();
    clickKeypadKey("Key_10");
    EXPECT_EQ(editor().KeyCodex->Text(), "ab");
}

// A macro the keypad or the slot files cannot take is refused before anything is written,
// saying why in words, never in a library's.
TEST_F(EditorCommandsTest, AMacroThatCannotBeProgrammedIsRefusedBeforeAnythingIsWritten) {
    findKeypad();
    struct Case {
        const char* name;
        std::function<void()> compose;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        // Forty segments and the line of a locked modifier: one line too many for the files.
        // No slot of 30 strokes has 40 lines, so the key opens with its message.
        {"forty-one lines of display text",
         [&] {
             m_dir.writeSlot(41, QByteArray("a\r\n").repeated(40),
                             QByteArray("0,04\r\n").repeated(30), QByteArray("1\r\n").repeated(40));
             RecordingErrorDisplay opening;
             clickKeypadKey("Key_10");
             doubleClickEditorKey("KeyShift1L");
         },
         {"the macro has 41 lines of display text, more than the 40"}},
        // Every modifier locked, NumLock on and a Windows key: the terminator's value.
        {"modifier byte 255",
         [&] {
             m_dir.writeSlot(41, kOldKeyCode, kOldKeyNum, kOldLineBuf);
             clickKeypadKey("Key_10");
             for (const char* modifier :
                  {"KeyShift1L", "KeyShift2L", "KeyCtrl1L", "KeyCtrl2L", "KeyAlt1L", "KeyAlt2L"}) {
                 doubleClickEditorKey(modifier);
                 editorTick();
             }
             clickEditorKey("KeyNum1L");
             clickEditorKey("WIN");
             ASSERT_EQ(strokes().last(), "255,0");
         },
         {"Stroke 3 of the macro (\"255,0\") cannot be programmed: its modifier byte is 255"}},
        // A stroke line no editor makes comes from the file, at the same line.
        {"a stroke that is none",
         [&] {
             m_dir.writeSlot(41, kOldKeyCode, "0,04\r\n\xC8\xB3&\r\n", kOldLineBuf);
             RecordingErrorDisplay opening;
             clickKeypadKey("Key_10");
         },
         {"Stroke 2 of the macro (\"\u0233&\") cannot be programmed: it is not a keystroke",
          "It was read from line 2 of \"", "log/KeyNum41.txt\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.compose();
        const QByteArray keyCode = slotFile("KeyCode41.txt");
        const QByteArray keyNum = slotFile("KeyNum41.txt");
        RecordingErrorDisplay errors;
        clickEditorButton(*editor().SpeedButton2);
        ASSERT_EQ(errors.messages().size(), 1);
        for (const char* words : c.words) {
            EXPECT_TRUE(
                errors.messages()[0].contains(QString::fromUtf8(words), Qt::CaseInsensitive))
                << errors.messages()[0].toStdString();
        }
        EXPECT_TRUE(errors.messages()[0].endsWith("nothing was saved or sent."));
        EXPECT_TRUE(editor().Visible());
        EXPECT_EQ(slotFile("KeyCode41.txt"), keyCode);
        EXPECT_EQ(slotFile("KeyNum41.txt"), keyNum);
        EXPECT_EQ(state().Send_Req, 0);
        editor().SpeedButton1->Click();
    }
}

// Closing puts the modifier keys' pictures back in a fixed order, so a missing picture stops
// it at the same key every time: left Ctrl, left Alt, left Shift, right Alt, right Ctrl,
// right Shift.
TEST_F(EditorCommandsTest, ClosingResetsTheModifierPicturesInItsOrder) {
    clickKeypadKey("Key_10");
    doubleClickEditorKey("KeyCtrl1L");
    editorTick();
    doubleClickEditorKey("KeyCtrl2L");
    ASSERT_TRUE(QFile::remove(m_dir.file("BMP/l_shift.gif")));
    RecordingErrorDisplay errors;
    clickEditorButton(*editor().SpeedButton1);
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages()[0].contains("l_shift.gif"));
    const auto pictureOf = [this](std::string_view name) {
        return QFileInfo(ControlNamed<TImage>(editor(), name).Picture().fileName()).fileName();
    };
    EXPECT_EQ(pictureOf("KeyCtrl1L"), "l_ctrl.gif");
    EXPECT_EQ(pictureOf("KeyAlt1L"), "l_alt.gif");
    EXPECT_EQ(pictureOf("KeyCtrl2L"), "R_ctrl_h.gif"); // after the missing picture: still locked
}
