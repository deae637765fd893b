// Choosing a key of the keypad picture opens its macro in the editor.

#include "ProgramFixture.h"

#include <QFile>
#include <functional>
#include <optional>

TEST_F(ProgramTest, ChoosingAKeyLoadsItsSlotIntoTheEditor) {
    // An Alt code is one segment for three strokes; the count shown is the strokes'.
    m_dir.writeSlot(2, "a\r\nAlt+9+4\r\nb\r\n", "0,04\r\n132,97\r\n132,92\r\n0,05\r\n",
                    "1\r\n7\r\n1\r\n");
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
    m_dir.writeSlot(41, "a\r\n", "0,04\r\n", "1\r\n");
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* message;
    };
    std::optional<ScopedFifo> fifo;
    const Case cases[] = {
        {"missing LineBuf file", [&] { QFile::remove(m_dir.slotFile("LineBuf41.txt")); },
         "LineBuf41.txt\". No such file or directory"},
        // A named pipe in place of a slot file must not hang the program.
        {"named pipe", [&] { fifo.emplace(m_dir.slotFile("KeyNum41.txt")); },
         "KeyNum41.txt\". It is not a regular file."},
    };
    for (const Case& c : cases) {
        c.spoil();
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
    EXPECT_FALSE(fifo->released()) << "opening the slot waited on the pipe";
}

// Whatever its files hold, a key opens, and the user is told which file is wrong and why, so
// that programming the key again mends them.
TEST_F(ProgramTest, AKeyWhoseFilesDoNotFitOpensAndSaysWhichFileIsWrong) {
    struct Case {
        const char* name;
        QByteArray keyCode, keyNum, lineBuf;
        const char* text;
        std::vector<int> lineVal;
        const char* message;
    };
    const Case cases[] = {
        // A save cut short by a full disk, before the files were written as one unit.
        {"LineBuf shorter than KeyCode",
         "a\r\nb\r\nq\r\n",
         "0,04\r\n0,05\r\n",
         "1\r\n1\r\n",
         "abq",
         {1, 1, 1},
         "LineBuf41.txt\", line 3: it is missing"},
        {"LineBuf not a number",
         "a\r\nb\r\n",
         "0,04\r\n0,05\r\n",
         "1\r\n\xC8\xB3&\r\n",
         "ab",
         {1, 1},
         "LineBuf41.txt\", line 2: \"\u0233&\" is not a number"},
        {"a stroke that is none",
         "a\r\n",
         "\xC8\xB3&\r\n",
         "1\r\n",
         "a",
         {1},
         "KeyNum41.txt\", line 1: \"\u0233&\" cannot be programmed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dir.writeSlot(41, c.keyCode, c.keyNum, c.lineBuf);
        RecordingErrorDisplay errors;
        clickKeypadKey("Key_10");
        ASSERT_EQ(errors.messages().size(), 1);
        EXPECT_TRUE(errors.messages()[0].contains(QString::fromUtf8(c.message)))
            << errors.messages()[0].toStdString();
        EXPECT_TRUE(editor().Visible());
        EXPECT_EQ(editor().KeyCodex->Text(), c.text);
        EXPECT_EQ(std::vector<int>(state().Line_Val.begin(),
                                   state().Line_Val.begin() + static_cast<int>(c.lineVal.size())),
                  c.lineVal);
        editor().SpeedButton1->Click();
    }

    // Programmed again, the slot's files fit together and the key opens without a word.
    findKeypad();
    m_dir.writeSlot(41, "a\r\nb\r\nq\r\n", "0,04\r\n0,05\r\n", "1\r\n1\r\n");
    {
        RecordingErrorDisplay errors;
        clickKeypadKey("Key_10");
    }
    clickEditorButton(*editor().SpeedButton2);
    EXPECT_EQ(slotFile("LineBuf41.txt"), QByteArray("1\r\n1\r\n1\r\n"));
    clickKeypadKey("Key_10");
    EXPECT_TRUE(editor().Visible());
}

// A hand-made KeyCode file may hold more lines than a macro's 40 segments: the key opens with
// the first 40 instead of being refused, so it can still be programmed.
TEST_F(ProgramTest, AKeyWithMoreLinesThanSegmentsOpensWithTheFirstForty) {
    m_dir.writeSlot(41, QByteArray("a\r\n").repeated(41), "", QByteArray("1\r\n").repeated(41));
    RecordingErrorDisplay errors;
    clickKeypadKey("Key_10");
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages()[0].contains("KeyCode41.txt\", line 41: it holds 41 lines"))
        << errors.messages()[0].toStdString();
    EXPECT_EQ(editor().KeyCodex->Text(), QString(40, u'a'));
    EXPECT_EQ(segments().size(), 40);
}

// Opening a key starts from no Alt-code counts, whatever an earlier opening left behind.
TEST_F(ProgramTest, OpeningAKeyLeavesNoAltCodeCountOfAnother) {
    m_dir.writeSlot(41, "a\r\n", "0,04\r\n", "1\r\n");
    state().Grp_Count[2] = 2; // as an opening that failed after an Alt code "Alt+1+2" left it
    clickKeypadKey("Key_10");
    clickEditorKey("KeyB");
    clickEditorButton(*editor().SpeedButton4); // Delete: the b and its one stroke
    EXPECT_EQ(strokes(), QStringList{"0,04"});
    EXPECT_EQ(segments(), QStringList{"a"});
}

// The edit control shows the whole text of a long hand-made macro, and Delete works from it.
TEST_F(ProgramTest, ALongMacroTextIsShownWhole) {
    const QByteArray segment(20000, 'x');
    m_dir.writeSlot(41, segment + "\r\n" + segment + "\r\n", "0,27\r\n0,27\r\n",
                    "20000\r\n20000\r\n");
    clickKeypadKey("Key_10");
    EXPECT_EQ(editor().KeyCodex->Text().size(), 40000);
    clickEditorButton(*editor().SpeedButton4);
    EXPECT_EQ(editor().KeyCodex->Text().size(), 20000);
    EXPECT_EQ(state().Macro_Text.size(), 20000);
}

// Slot files made on Japanese Windows: read in the locale's UTF-8 they do not decode, and the
// user is told before Program could write over them; with the code page set they read and
// are written back byte for byte.
TEST_F(ProgramTest, SlotFilesFromWindowsAreReadInTheirCodePage) {
    const QByteArray quote("Shift+\x81\x68\r\n"); // Shift+” in CP932
    m_dir.writeSlot(41, quote, "2,31\r\n", "7\r\n");
    {
        RecordingErrorDisplay errors;
        clickKeypadKey("Key_10");
        ASSERT_EQ(errors.messages().size(), 1);
        EXPECT_TRUE(errors.messages()[0].contains("KeyCode41.txt\", line 1: it is not text in the "
                                                  "code page UTF-8") &&
                    errors.messages()[0].contains("PADPROG_CODEPAGE=CP932"))
            << errors.messages()[0].toStdString();
        editor().SpeedButton1->Click();
    }
    ScopedCodePageSetting setting("CP932");
    findKeypad();
    clickKeypadKey("Key_10");
    EXPECT_EQ(editor().KeyCodex->Text(), QString::fromUtf8("Shift+”"));
    EXPECT_EQ(state().Line_Val[0], 7);
    clickEditorKey("KeyA");
    clickEditorButton(*editor().SpeedButton2);
    EXPECT_EQ(slotFile("KeyCode41.txt"), quote + "a\r\n");
    EXPECT_EQ(slotFile("LineBuf41.txt"), "7\r\n1\r\n");
}
