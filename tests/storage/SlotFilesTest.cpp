/*
 * Tests the slot files. Slot N is kept as log/KeyCodeN.txt (one line of text per segment),
 * log/KeyNumN.txt (one "modifier,code" stroke per line) and log/LineBufN.txt (one number per
 * KeyCode line). WriteSlot writes all three. ReadSlot reads them back and returns a SlotCheck
 * holding the segment count, the lengths and the problems found. Note that ReadSlot takes its
 * lists in the order KeyNum, KeyCode, LineBuf. DescribeSlotProblem turns a problem into a message
 * that begins with the file's quoted path.
 */
#include "storage/SlotFiles.h"
#include "platform/Errors.h"

#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

// The slot number is appended without padding: 0 gives KeyCode0 and 43 gives KeyNum43.
TEST(SlotFilePath, NamesFilesBySlotWithoutPadding) {
    EXPECT_EQ(SlotFilePath("/p", SlotFile::KeyCode, 0).bytes(), "/p/log/KeyCode0.txt");
    EXPECT_EQ(SlotFilePath("/p", SlotFile::KeyNum, 43).bytes(), "/p/log/KeyNum43.txt");
    EXPECT_EQ(SlotFilePath("/p", SlotFile::LineBuf, 8).bytes(), "/p/log/LineBuf8.txt");
}

// The fixture creates the log folder, where every slot file lives, and reads and writes files by
// their names inside it.
class SlotFilesTest : public ::testing::Test {
protected:
    SlotFilesTest() { QDir().mkpath(m_dir.file("log")); }
    AnsiString appPath() const { return m_dir.path().toStdString(); }
    QByteArray bytesOf(const QString& name) const {
        return readFileBytes(m_dir.file("log/" + name));
    }
    void put(const QString& name, const QByteArray& bytes) {
        writeFileBytes(m_dir.file("log/" + name), bytes);
    }

    ScopedWorkDir m_dir;
};

TEST_F(SlotFilesTest, WritesAMacroAndReadsItBack) {
    TStrings keyCode, keyNum, lineBuf;
    keyCode.Add("Shift+A");
    keyCode.Add("Alt+9+4");
    keyNum.Add("2,04");
    keyNum.Add("132,97");
    keyNum.Add("132,92");
    put("LineBuf8.txt", "1\r\n2\r\n3\r\n4\r\n"); // stale content is not carried over
    // Only the first two values are set; the rest of the 40 are zero. The expected LineBuf shows
    // that only keyCode.Count() of them, here 2, are written.
    const std::array<std::int32_t, 40> lineVal{7, 7};

    // The stale four-line LineBuf written above must be replaced by exactly these two lines.
    RegenerateLineBuf(lineBuf, keyCode.Count(), lineVal);
    WriteSlot(appPath(), 8, keyCode, keyNum, lineBuf);

    EXPECT_EQ(bytesOf("KeyCode8.txt"), QByteArray("Shift+A\r\nAlt+9+4\r\n"));
    EXPECT_EQ(bytesOf("KeyNum8.txt"), QByteArray("2,04\r\n132,97\r\n132,92\r\n"));
    EXPECT_EQ(bytesOf("LineBuf8.txt"), QByteArray("7\r\n7\r\n"));

    TStrings readNum, readCode, readBuf;
    // The lengths read back come from LineBuf: segment 1 ("Alt+9+4") is 7.
    const SlotCheck check = ReadSlot(appPath(), 8, readNum, readCode, readBuf);
    EXPECT_TRUE(check.problems.isEmpty());
    EXPECT_EQ(check.segments, 2);
    EXPECT_EQ(check.lengths[1], 7);
    EXPECT_EQ(readNum.lines(), keyNum.lines());
    EXPECT_EQ(readCode.lines(), keyCode.lines());
    EXPECT_EQ(readBuf.lines(), (QStringList{"7", "7"}));
}

// An empty macro leaves three zero-byte files, and TestSlot reports it as blank. A KeyCode holding
// one empty line is no longer blank.
TEST_F(SlotFilesTest, AnEmptyMacroWritesThreeEmptyFilesAndTestsBlank) {
    TStrings keyCode, keyNum, lineBuf, scratch;
    RegenerateLineBuf(lineBuf, keyCode.Count(), std::array<std::int32_t, 40>{});
    WriteSlot(appPath(), 0, keyCode, keyNum, lineBuf);
    for (const char* name : {"KeyCode0.txt", "KeyNum0.txt", "LineBuf0.txt"}) {
        EXPECT_EQ(bytesOf(name), QByteArray()) << name;
    }
    EXPECT_FALSE(TestSlot(appPath(), 0, scratch));
    put("KeyCode0.txt", "\r\n");
    EXPECT_TRUE(TestSlot(appPath(), 0, scratch));
}

// Only KeyNum exists. It is read first and keeps "0,41", then the KeyCode open fails. The message
// has the quoted path followed by ". " and the system's reason.
TEST_F(SlotFilesTest, AMissingFileFailsNamingIt) {
    put("KeyNum5.txt", "0,41\r\n");
    TStrings keyNum, keyCode, lineBuf;
    try {
        ReadSlot(appPath(), 5, keyNum, keyCode, lineBuf);
        FAIL() << "no error";
    } catch (const FileOpenError& error) {
        // The system's reason follows the name (on Linux "No such file or directory").
        EXPECT_TRUE(error.message().contains("log/KeyCode5.txt\". "))
            << error.message().toStdString();
    }
    EXPECT_EQ(keyNum.lines(), QStringList{"0,41"}); // what was read before the failure stays
}

// Whatever the files hold, reading the slot says what does not fit, by file and line, and
// what the editor takes instead.
TEST_F(SlotFilesTest, CheckingASlotNamesEveryProblemByFileAndLine) {
    // 41 lines are one more than the 40 segments a slot holds. 31 strokes are more than the record
    // holds.
    const QByteArray fortyOneLines = QByteArray("x\r\n").repeated(41);
    const QByteArray thirtyOneStrokes = QByteArray("0,27\r\n").repeated(31);
    struct Expected {
        SlotFile file;
        int line;
        const char* words;
    };
    const struct {
        const char* name;
        QByteArray keyCode, keyNum, lineBuf;
        std::vector<int> lengths;
        std::vector<Expected> problems;
    } cases[] = {
        {"consistent",
         "a\r\nAlt+9+4\r\n",
         "0,04\r\n132,97\r\n132,92\r\n",
         "1\r\n7\r\n",
         {1, 7},
         {}},
        {"LineBuf shorter than KeyCode (a save cut short)",
         "a\r\nb\r\nShift+\r\n",
         "0,04\r\n0,05\r\n",
         "1\r\n1\r\n",
         {1, 1, 6},
         {{SlotFile::LineBuf, 3, "2 lines for 3 lines of KeyCode"}}},
        // The new one-line macro in KeyCode, the old eight strokes in the other two.
        {"LineBuf longer than KeyCode (a slot saved only in part)",
         "q\r\n",
         QByteArray("0,20\r\n").repeated(8),
         QByteArray("1\r\n").repeated(8),
         {1},
         {{SlotFile::LineBuf, 2, "8 lines where KeyCode has 1"}}},
        {"LineBuf line not a number",
         "a\r\n",
         "0,04\r\n",
         "\xC8\xB3&\r\n",
         {1},
         {{SlotFile::LineBuf, 1, "\"\u0233&\" is not a number"}}},
        {"LineBuf not the length",
         "Shift+\r\n",
         "",
         "0\r\n",
         {6},
         {{SlotFile::LineBuf, 1, "0 is not the length of KeyCode line 1 (6)"}}},
        {"more KeyCode lines than segments",
         fortyOneLines,
         "",
         QByteArray("1\r\n").repeated(41),
         std::vector<int>(40, 1),
         {{SlotFile::KeyCode, 41, "the first 40"},
          {SlotFile::KeyCode, 0, "41 lines of text for only 0 strokes"}}},
        {"more strokes than the record holds",
         "",
         thirtyOneStrokes,
         "",
         {},
         {{SlotFile::KeyNum, 0, "31 keystrokes"},
          {SlotFile::KeyNum, 0, "31 strokes but KeyCode holds no text"}}},
        {"a stroke that is none",
         "a\r\n",
         "0,04\r\n\xC8\xB3&\r\n",
         "1\r\n",
         {1},
         {{SlotFile::KeyNum, 2, "is not a keystroke"}}},
        {"the terminator as a modifier",
         "a\r\n",
         "255,04\r\n",
         "1\r\n",
         {1},
         {{SlotFile::KeyNum, 1, "modifier byte is 255"}}},
        // A file from Japanese Windows read as UTF-8: its lengths no longer fit either.
        {"a line that does not decode",
         "Shift+\x81h\r\n",
         "2,31\r\n",
         "7\r\n",
         {8},
         {{SlotFile::KeyCode, 1, "PADPROG_CODEPAGE=CP932"},
          {SlotFile::LineBuf, 1, "7 is not the length of KeyCode line 1 (8)"}}},
    };
    // Every case overwrites slot 9's three files. The lengths are compared only up to the segment
    // count. Each description must contain the expected words and begin with its file's quoted
    // path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("KeyCode9.txt", c.keyCode);
        put("KeyNum9.txt", c.keyNum);
        put("LineBuf9.txt", c.lineBuf);
        TStrings keyNum, keyCode, lineBuf;
        const SlotCheck check = ReadSlot(appPath(), 9, keyNum, keyCode, lineBuf);
        EXPECT_EQ(std::vector<int>(check.lengths.begin(), check.lengths.begin() + check.segments),
                  c.lengths);
        ASSERT_EQ(check.problems.size(), static_cast<qsizetype>(c.problems.size()));
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            const SlotProblem& problem = check.problems[static_cast<qsizetype>(i)];
            EXPECT_EQ(problem.file, c.problems[i].file);
            EXPECT_EQ(problem.line, c.problems[i].line);
            const QString text = DescribeSlotProblem(appPath(), 9, problem);
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.problems[i].words)) &&
                        text.startsWith("\"" + SlotFilePath(appPath(), problem.file, 9).text()))
                << text.toStdString();
        }
    }
}
