// Choosing a key of the keypad picture opens its macro in the editor.

#include "ProgramFixture.h"

#include <QFile>

TEST_F(ProgramTest, ChoosingAKeyLoadsItsSlotIntoTheEditor) {
    // An Alt code is one segment for three strokes; the count shown is the strokes'.
    writeSlot(2, "a\r\nAlt+9+4\r\nb\r\n", "0,04\r\n132,97\r\n132,92\r\n0,05\r\n", "1\r\n7\r\n1\r\n");
    switchMode();
    clickKeypadKey("Key_9", TMouseButton::mbRight); // any button opens the editor

    EXPECT_EQ(state().Key_No, 2);
    EXPECT_EQ(editor().KeyCodex->Text(), "aAlt+9+4b");
    EXPECT_EQ(state().Macro_Text, "aAlt+9+4b");
    EXPECT_EQ(editor().Text_Lines->Caption(), "4");
    EXPECT_EQ(editor().Key_Number->Caption(), "ESC");
    EXPECT_EQ((std::vector<int>(state().Line_Val.begin(), state().Line_Val.begin() + 4)),
              (std::vector<int>{1, 7, 1, 0}));
    EXPECT_EQ(state().Grp_Count[2], 2); // the Alt code's strokes, recovered from its text
    EXPECT_TRUE(editor().Visible());
    EXPECT_FALSE(keypad().Visible());
    EXPECT_EQ(look("Key_9"), "plain"); // the mouse-up put the plain picture back
}

TEST_F(ProgramTest, TheTopRowOpensTheSlotOfTheMode) {
    clickKeypadKey("Key_12");
    EXPECT_EQ(state().Key_No, 43);
    editor().SpeedButton1->Click();
    switchMode();
    clickKeypadKey("Key_12");
    EXPECT_EQ(state().Key_No, 36);
    EXPECT_EQ(editor().Key_Number->Caption(), "Excel");
}

TEST_F(ProgramTest, AnUnreadableSlotKeepsTheKeypadWindowAndShowsWhy) {
    struct Case {
        const char* name;
        QByteArray keyCode, lineBuf;
        bool removeLineBuf;
        const char* message;
    };
    const QByteArray fortyOneLines = QByteArray("a\r\n").repeated(41);
    const Case cases[] = {
        {"missing LineBuf file", "a\r\n", "", true, "log/LineBuf41.txt"},
        {"LineBuf shorter than KeyCode", "a\r\nb\r\n", "1\r\n", false, "List index out of bounds"},
        {"LineBuf not a number", "a\r\n", "x1\r\n", false, "'x1' is not a valid integer value"},
        {"more lines than a macro has", fortyOneLines, "", false, "log/KeyCode41.txt\" holds 41 lines"},
    };
    for (const Case& c : cases) {
        writeSlot(41, c.keyCode, "", c.lineBuf);
        if (c.removeLineBuf) {
            QFile::remove(m_dir.slotFile("LineBuf41.txt"));
        }
        state().Key_No = 0;
        RecordingErrorDisplay errors;
        clickKeypadKey("Key_10");
        ASSERT_EQ(errors.messages().size(), 1) << c.name;
        EXPECT_TRUE(errors.messages()[0].contains(QString::fromUtf8(c.message)))
            << c.name << ": " << errors.messages()[0].toStdString();
        EXPECT_EQ(state().Key_No, 41) << c.name; // the steps before the failure stay done
        EXPECT_FALSE(editor().Visible()) << c.name;
        EXPECT_TRUE(keypad().Visible()) << c.name;
    }
}
