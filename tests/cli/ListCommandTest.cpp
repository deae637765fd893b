/*
 * Runs the list command of the CLI against a prepared working directory and checks its exit
 * status, its standard output line by line and its standard error. Each test first shapes the slot
 * files through PreparedWorkDir (a slot left as it is, rewritten, cut short, marked unconfirmed or
 * joined by leftover files) and then runs "list", with or without --dir. The output is one line
 * per slot, then a summary line with the counts, then any notes and warnings about files that
 * saves left behind.
 */
#include "CliTestSupport.h"

#include "storage/UnconfirmedSlots.h"

#include <QFile>
#include <unistd.h>

namespace {

class ListCommandTest : public CliTest {
protected:
    // With the default working directory set to m_dir, "list" run without --dir reads the same
    // slots.
    ListCommandTest() { m_system.defaultWorkDir = m_dir.path(); }
    PreparedWorkDir m_dir;
};

TEST_F(ListCommandTest, ShowsEachSlotAndFlagsTheOnesWithProblemsOrThatCannotBeRead) {
    m_dir.writeSlot(8, "Shift+A\r\nb\r\n", "2,04\r\n0,05\r\n", "7\r\n1\r\n");
    m_dir.writeSlot(9, "Esc\r\n", "0,41\r\n", "1\r\n");
    // Slot 17 keeps its other files but loses KeyNum, so it is listed as unreadable rather than
    // blank.
    ASSERT_TRUE(QFile::remove(m_dir.slotFile("KeyNum17.txt")));

    const CliRun result = run({"list", "--dir", m_dir.path()});
    EXPECT_EQ(result.status, kExitBadSlotFiles);
    EXPECT_EQ(result.err, "");
    const QStringList lines = result.outLines();
    ASSERT_EQ(lines.size(), 27);
    EXPECT_EQ(lines[0], "slot  0  MOD1 NumLock  blank");
    EXPECT_EQ(lines[5],
              "slot  8  MOD1 7/Home   2 strokes  \"Shift+Ab\"  LShift+A (02 04), B (00 05)");
    EXPECT_EQ(lines[6],
              QStringLiteral("slot  9  MOD1 4        1 stroke  \"Esc\"  Escape (00 29)  -- "
                             "\"%1\", line 1: 1 is not the length of KeyCode line 1 (3); "
                             "that length is used.")
                  .arg(m_dir.slotFile("LineBuf9.txt")));
    EXPECT_EQ(lines[10], QStringLiteral("slot 17  MOD1 5        cannot be read: Cannot open file "
                                        "\"%1\". No such file or directory")
                             .arg(m_dir.slotFile("KeyNum17.txt")));
    EXPECT_EQ(lines[22], "slot 40  MOD0 ESC      blank");
    EXPECT_EQ(lines[26], "26 slots: 2 hold a macro, 1 with problems, 1 that cannot be read");
}

// A slot whose KeyCode file holds a new one-line macro and whose other files still hold the
// old eight strokes, a slot the keypad lags behind, and what saves cut short left.
TEST_F(ListCommandTest, FlagsMixedSlotsAndSaysWhatTheKeypadLacksAndWhatSavesLeft) {
    m_dir.writeSlot(8, "q\r\n", QByteArray("0,20\r\n").repeated(8),
                    QByteArray("1\r\n").repeated(8));
    m_dir.writeSlot(9, "Esc\r\n", "0,41\r\n", "3\r\n");
    // Slot 9 marked unconfirmed gets "(not on the keypad yet)" and adds a count to the summary.
    MarkSlotsUnconfirmed(m_dir.path().toStdString(), {9});
    // A temporary file with the ".padprog-" prefix is removed and named in a note; the ".backup"
    // file only brings a warning and stays.
    m_dir.writeSlotFile(".padprog-KeyCode9.txt.Ab12Cd", "Tab\r\n");
    m_dir.writeSlotFile("KeyCode9.txt.backup", "F1\r\n");

    const CliRun result = run({"list"});
    EXPECT_EQ(result.status, kExitBadSlotFiles);
    const QStringList lines = result.outLines();
    // 26 slot lines, the summary, the note and the warning.
    ASSERT_EQ(lines.size(), 29) << result.out.toStdString();
    EXPECT_TRUE(lines[5].startsWith("slot  8  MOD1 7/Home   8 strokes  \"q\"  ") &&
                lines[5].endsWith(QStringLiteral("  -- \"%1\", line 2: it is a line too many: "
                                                 "the file has 8 lines where KeyCode has 1, as "
                                                 "when the slot's files were saved only in part "
                                                 "and hold pieces of different macros.")
                                      .arg(m_dir.slotFile("LineBuf8.txt"))))
        << lines[5].toStdString();
    EXPECT_EQ(lines[6],
              "slot  9  MOD1 4        1 stroke  \"Esc\"  Escape (00 29)  (not on the keypad yet)");
    EXPECT_EQ(lines[26], "26 slots: 2 hold a macro, 1 with problems, 0 that cannot be read, 1 "
                         "not on the keypad yet");
    EXPECT_EQ(lines[27], "note: removed 1 temporary file(s) that saves cut short left: " +
                             m_dir.slotFile(".padprog-KeyCode9.txt.Ab12Cd"));
    EXPECT_TRUE(lines[28].startsWith("warning: " + m_dir.slotFile("KeyCode9.txt.backup") +
                                     " is named as the temporary files that earlier versions"))
        << lines[28].toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.slotFile("KeyCode9.txt.backup")));
}

TEST_F(ListCommandTest, AFreshWorkingDirectoryListsBlankSlotsInTheDefaultPlace) {
    const CliRun result = run({"list"});
    EXPECT_EQ(result.status, kExitOk);
    // With nothing marked unconfirmed, the summary has no "not on the keypad" count.
    EXPECT_EQ(result.outLines().last(),
              "26 slots: 0 hold a macro, 0 with problems, 0 that cannot be read");
}

// A recovery record that is no save of padprog's (here a link to the user's own file) is
// reported and left alone.
TEST_F(ListCommandTest, ReportsARecordThatIsNotPadprogsAndLeavesItAlone) {
    writeFileBytes(m_dir.file("notes.txt"), "the user's own\n");
    // The record is a symbolic link to a file outside the log folder; the exit status stays OK and
    // only a warning is written.
    ASSERT_EQ(symlink("../notes.txt", QFile::encodeName(m_dir.slotFile(".padprog-intent"))), 0);
    const CliRun result = run({"list"});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_TRUE(result.outLines().last().startsWith(
        "warning: \"" + m_dir.slotFile(".padprog-intent") +
        "\" is not a record of a save that padprog began: it is a symbolic link."))
        << result.out.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.slotFile(".padprog-intent")));
}

TEST_F(ListCommandTest, AFolderWithoutSlotFilesIsNoWorkingDirectory) {
    // The BMP folder inside the working directory has no log folder, so nothing is listed and only
    // the error is written.
    const CliRun result = run({"list", "--dir", m_dir.file("BMP")});
    EXPECT_EQ(result.status, kExitBadSlotFiles);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(
        result.err.startsWith("padprog-cli list: " + m_dir.file("BMP") + " holds no log folder"))
        << result.err.toStdString();
}

} // namespace
