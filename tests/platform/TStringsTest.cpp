/*
 * Tests TStrings, a list of text lines that is read from and written to files. Loading detects a
 * UTF-8 or UTF-16 byte-order mark, or otherwise decodes in the Ansi page. It splits lines on CR
 * LF, LF or CR and records which lines would not encode back to the bytes they came from. Saving
 * writes in the encoding that was read, with CR LF after each line. The tests also cover failures:
 * open and create errors that name the path, a list left unchanged by a failed load, old content
 * kept after a failed save, a named pipe refused, and a path given as bytes through FilePath.
 */
#include "platform/TStrings.h"
#include "platform/Errors.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
    TextEncoding encoding;
    // The lines that would not be written back as they were read.
    QList<int> undecoded = {};
};

// Writes each code unit as two bytes in the chosen order and stops at the first zero unit. No mark
// is added: u"a" becomes 00 61 big-endian and 61 00 little-endian. Surrogates go in one unit at a
// time, so half a pair can be built.
QByteArray utf16(const char16_t* text, bool bigEndian) {
    QByteArray bytes;
    for (const char16_t* p = text; *p; ++p) {
        const char high = static_cast<char>(*p >> 8);
        const char low = static_cast<char>(*p & 0xFF);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

} // namespace

// Reading knows the lines whose bytes would not be written back as they were read, so the
// user can be told before they are.
TEST(TStrings, ReadsEveryLineEndAndEncoding) {
    const QString quote = QString::fromUtf8("Shift+”");
    const ReadCase cases[] = {
        {"empty file", "", {}, TextEncoding::Ansi},
        {"only a line break", "\r\n", {""}, TextEncoding::Ansi},
        {"CR LF", "2,04\r\n0,41\r\n", {"2,04", "0,41"}, TextEncoding::Ansi},
        {"LF", "2,04\n0,41\n", {"2,04", "0,41"}, TextEncoding::Ansi},
        {"CR", "2,04\r0,41\r", {"2,04", "0,41"}, TextEncoding::Ansi},
        {"no final break", "2,04\r\n0,41", {"2,04", "0,41"}, TextEncoding::Ansi},
        {"blank line kept", "a\r\n\r\nb", {"a", "", "b"}, TextEncoding::Ansi},
        {"UTF-8 BOM", "\xEF\xBB\xBFShift+\xE2\x80\x9D\r\n", {quote}, TextEncoding::Utf8},
        {"UTF-16 LE BOM",
         "\xFF\xFE" + utf16(u"Shift+\u201D\r\n", false),
         {quote},
         TextEncoding::Utf16LE},
        {"UTF-16 BE BOM",
         "\xFE\xFF" + utf16(u"Shift+\u201D\r\n", true),
         {quote},
         TextEncoding::Utf16BE},
        {"undecodable byte",
         "a\xFF\r\n",
         {QString::fromUtf8("a\xEF\xBF\xBD")},
         TextEncoding::Ansi,
         {0}},
        {"undecodable among good lines",
         "ok\r\nShift+\x81h\r\nok\r\n",
         {"ok", QStringLiteral("Shift+\uFFFDh"), "ok"},
         TextEncoding::Ansi,
         {1}},
        {"an encoded U+FFFD is text",
         "\xEF\xBF\xBD\r\n",
         {QStringLiteral("\uFFFD")},
         TextEncoding::Ansi},
        // After the byte-order mark everything is text, a second mark included.
        {"U+FEFF after a UTF-8 BOM",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a\r\n",
         {QStringLiteral("\uFEFFa")},
         TextEncoding::Utf8},
        {"U+FEFF after a UTF-16 LE BOM",
         "\xFF\xFE" + utf16(u"\uFEFFa", false),
         {QStringLiteral("\uFEFFa")},
         TextEncoding::Utf16LE},
        // A character cut off by the end of the file does not vanish: its bytes show as U+FFFD
        // (one for each, as without a mark), half a surrogate pair stays as it is.
        {"UTF-8 cut off",
         "\xEF\xBB\xBF"
         "a\xE2\x80",
         {QStringLiteral("a\uFFFD\uFFFD")},
         TextEncoding::Utf8,
         {0}},
        {"UTF-16 LE cut off",
         "\xFF\xFE" + utf16(u"a\r\n", false) + "b",
         {"a", QStringLiteral("\uFFFD")},
         TextEncoding::Utf16LE,
         {1}},
        // Each line is compared on its own: a long line does not spoil the short one after it.
        {"UTF-16 LE cut off after a long line",
         "\xFF\xFE" + utf16(u"abc\r\nd\r\n", false) + "b",
         {"abc", "d", QStringLiteral("\uFFFD")},
         TextEncoding::Utf16LE,
         {2}},
        {"UTF-16 BE surrogate cut off",
         "\xFE\xFF" + utf16(u"a\xD83D", true),
         {QString::fromUtf16(u"a\xD83D")},
         TextEncoding::Utf16BE},
    };
    // Every case overwrites the same file, and a fresh list is used each time, so nothing carries
    // over between cases.
    ScopedWorkDir dir;
    for (const auto& c : cases) {
        writeFileBytes(dir.file("f.txt"), c.bytes);
        TStrings list;
        list.LoadFromFile(dir.file("f.txt"));
        EXPECT_EQ(list.lines(), c.lines) << c.name;
        EXPECT_EQ(list.encoding(), c.encoding) << c.name;
        EXPECT_EQ(list.undecodedLines(), c.undecoded) << c.name;
    }
}

// Each file must come back byte for byte: its mark, a second U+FEFF kept as text, and the absence
// of a mark for Ansi.
TEST(TStrings, WritesBackInTheEncodingItWasReadIn) {
    const QByteArray files[] = {
        "\xEF\xBB\xBF"
        "Ctrl+a\r\nb\r\n",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "Ctrl+a\r\n",
        "\xFE\xFF" + utf16(u"\uFEFFCtrl+a\r\n", true),
        "\xFF\xFE" + utf16(u"Ctrl+a\r\nb\r\n", false),
        "\xFE\xFF" + utf16(u"Ctrl+a\r\nb\r\n", true),
        "Ctrl+a\r\nb\r\n",
    };
    ScopedWorkDir dir;
    for (const QByteArray& bytes : files) {
        writeFileBytes(dir.file("in.txt"), bytes);
        TStrings list;
        list.LoadFromFile(dir.file("in.txt"));
        list.SaveToFile(dir.file("out.txt"));
        EXPECT_EQ(readFileBytes(dir.file("out.txt")), bytes);
    }
}

// Zero lines write zero bytes. An empty line still gets its CR LF, so "2,04" and "" make the 8
// bytes "2,04\r\n\r\n".
TEST(TStrings, WritesCrLfAfterEveryLineAndNothingForNoLines) {
    ScopedWorkDir dir;
    TStrings list;
    list.SaveToFile(dir.file("empty.txt"));
    EXPECT_EQ(readFileBytes(dir.file("empty.txt")), QByteArray());
    list.Add("2,04");
    list.Add("");
    list.SaveToFile(dir.file("two.txt"));
    EXPECT_EQ(readFileBytes(dir.file("two.txt")), QByteArray("2,04\r\n\r\n"));
}

// The line added before the failed load must still be there afterwards.
TEST(TStrings, MissingFileRaisesOpenErrorNamingItAndKeepsTheLines) {
    ScopedWorkDir dir;
    TStrings list;
    list.Add("kept");
    const QString missing = dir.file("log/KeyCode7.txt");
    try {
        list.LoadFromFile(missing);
        FAIL() << "no error";
    } catch (const FileOpenError& error) {
        EXPECT_TRUE(error.message().contains(missing));
    }
    EXPECT_EQ(list.lines(), QStringList{"kept"});
}

// Thirty lines of "130,95\r\n" come to 240 bytes, far past the 16-byte limit. After the throw, the
// old 6 bytes remain, and listing hidden files too shows that no other file was left behind in the
// folder.
TEST(TStrings, FailedWriteRaisesCreateErrorAndLeavesTheOldContent) {
    ScopedWorkDir dir;
    writeFileBytes(dir.file("KeyNum3.txt"), "0,41\r\n");
    TStrings list;
    for (int i = 0; i < 30; ++i) {
        list.Add("130,95");
    }
    {
        // A disk that fills up in the middle of the write.
        ScopedFileSizeLimit limit(16);
        EXPECT_THROW(list.SaveToFile(dir.file("KeyNum3.txt")), FileCreateError);
    }
    EXPECT_EQ(readFileBytes(dir.file("KeyNum3.txt")), QByteArray("0,41\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KeyNum3.txt"});
}

// Only the missing folder's part of the path is checked in the message.
TEST(TStrings, WriteIntoMissingFolderRaisesCreateError) {
    ScopedWorkDir dir;
    TStrings list;
    try {
        list.SaveToFile(dir.file("nolog/KeyNum3.txt"));
        FAIL() << "no error";
    } catch (const FileCreateError& error) {
        EXPECT_TRUE(error.message().contains("nolog/KeyNum3.txt"));
    }
}

// On an empty list, index 0 is already out of range for both Delete and Put.
TEST(TStrings, IndexOutOfRangeThrowsInsteadOfCorrupting) {
    TStrings list;
    EXPECT_THROW(list.Delete(0), std::out_of_range);
    EXPECT_THROW(list.Put(0, "x"), std::out_of_range);
}

// The load must fail with "not a regular file". The fifo's released flag is then checked to see
// that opening the pipe did not block waiting for a writer.
TEST(TStrings, ANamedPipeIsRefusedWithoutWaitingOnIt) {
    ScopedWorkDir dir;
    ScopedFifo fifo(dir.file("KeyCode40.txt"));
    TStrings list;
    try {
        list.LoadFromFile(dir.file("KeyCode40.txt"));
        ADD_FAILURE() << "a named pipe was read";
    } catch (const FileOpenError& error) {
        EXPECT_TRUE(error.message().contains(dir.file("KeyCode40.txt")) &&
                    error.message().contains("not a regular file"))
            << error.what();
    }
    EXPECT_FALSE(fifo.released()) << "opening the pipe waited for a writer";
}

// A folder whose name is not text in the locale's encoding is reached by its bytes.
TEST(TStrings, ReadsAndWritesThroughAPathThatIsNoText) {
    ScopedWorkDir dir;
    // encodeName gives the folder's local 8-bit bytes. Appending 0xE9 makes a name that is not
    // valid UTF-8, which POSIX mkdir accepts as plain bytes.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xE9";
    ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
    const FilePath file(folder + "/KeyNum3.txt");
    TStrings list;
    list.Add("0,41");
    list.SaveToFile(file);
    TStrings read;
    read.LoadFromFile(file);
    EXPECT_EQ(read.lines(), QStringList{"0,41"});
}
