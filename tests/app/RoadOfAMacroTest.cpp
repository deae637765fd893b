// One macro from the click on a keypad key to the keypad's last acknowledgement.

#include "ProgramFixture.h"

#include "storage/UnconfirmedSlots.h"

TEST_F(ProgramTest, AKeyIsProgrammedFromStartToEnd) {
    findKeypad();
    switchMode();
    ASSERT_EQ(keypad().BitBtn1->Caption(), "MOD1");

    clickKeypadKey("Key_17");
    // Key_17 in "MOD1" opens slot 8, whose slot files are KeyNum8, KeyCode8 and LineBuf8.
    EXPECT_EQ(state().Key_No, 8);
    EXPECT_TRUE(editor().Visible());
    EXPECT_FALSE(keypad().Visible());
    EXPECT_EQ(editor().Key_Number->Caption(), "7/Home");

    doubleClickEditorKey("KeyShift1L"); // locks left Shift
    clickEditorKey("KeyA");
    EXPECT_EQ(editor().KeyCodex->Text(), "Shift+A");
    EXPECT_EQ(editor().Text_Lines->Caption(), "1");

    clickEditorButton(*editor().SpeedButton2);
    // The locked Shift becomes the stroke's modifier byte, 2, before key code 04; LineBuf holds 7,
    // the length of "Shift+A".
    EXPECT_EQ(slotFile("KeyNum8.txt"), QByteArray("2,04\r\n"));
    EXPECT_EQ(slotFile("KeyCode8.txt"), QByteArray("Shift+A\r\n"));
    EXPECT_EQ(slotFile("LineBuf8.txt"), QByteArray("7\r\n"));
    EXPECT_FALSE(editor().Visible());
    EXPECT_TRUE(keypad().Visible());
    EXPECT_TRUE(keypad().Memo1->Focused());
    EXPECT_EQ(look("Key_17"), "marked");
    EXPECT_EQ(statusText(), "");
    // Saved, not yet on the keypad.
    EXPECT_EQ(UnconfirmedSlots(state().AppPath), QList<int>{8});

    // Byte 1 is 0x55 and byte 2 the slot, 8; bytes 3 and 4 are the stroke, and 0xFF at byte 5 ends
    // the record.
    const QByteArray first = expectedReport({{1, 0x55}, {2, 8}, {3, 0x02}, {4, 0x04}, {5, 0xFF}});
    // The checksum keeps the low byte of the sum: 2 + 4 + 255 = 261, and 261 - 256 = 5.
    const QByteArray second = expectedReport({{32, 0x05}}); // checksum 2 + 4 + 255
    tick();
    EXPECT_EQ(reportsReceived(), first);
    // The keypad answers the first report with 0x41; only then does the next tick send the second
    // report.
    keypadTypes(0x41);
    tick();
    EXPECT_EQ(statusText(), "Programming...");
    EXPECT_EQ(reportsReceived(), first + second);
    keypadTypes(0x42);
    tick();
    EXPECT_EQ(statusText(), "Program OK");
    EXPECT_EQ(keypad().Memo1->Lines().Count(), 0);
    EXPECT_TRUE(UnconfirmedSlots(state().AppPath).isEmpty());
    // Two reports of 33 bytes each.
    EXPECT_EQ(reportsReceived().size(), 66);

    // Reopening the key shows the same macro.
    clickKeypadKey("Key_17");
    EXPECT_EQ(editor().KeyCodex->Text(), "Shift+A");
    EXPECT_EQ(strokes(), QStringList{"2,04"});
}

TEST_F(ProgramTest, AnUnansweredTransferEndsInFailureAndKeepsTheSavedMacro) {
    findKeypad();
    clickKeypadKey("Key_9"); // slot 40 in "MOD0"
    clickEditorKey("Key1L");
    clickEditorButton(*editor().SpeedButton2);
    // Ten ticks without an answer still show "Programming..."; the eleventh ends the transfer in
    // failure.
    tick(10);
    EXPECT_EQ(statusText(), "Programming...");
    tick();
    EXPECT_EQ(statusText(), "Program falure");
    EXPECT_EQ(slotFile("KeyNum40.txt"), QByteArray("0,41\r\n"));
    EXPECT_EQ(look("Key_9"), "marked");
    EXPECT_EQ(UnconfirmedSlots(state().AppPath), QList<int>{40}); // the keypad lags behind
}
