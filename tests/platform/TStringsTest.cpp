#include "platform/Errors.h"
#include "platform/TStrings.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
    TextEncoding encoding;
};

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
        {"UTF-16 LE BOM", "\xFF\xFE" + utf16(u"Shift+\u201D\r\n", false), {quote},
         TextEncoding::Utf16LE},
        {"UTF-16 BE BOM", "\xFE\xFF" + utf16(u"Shift+\u201D\r\n", true), {quote},
         TextEncoding::Utf16BE},
        {"undecodable byte", "a\xFF\r\n", {QString::fromUtf8("a\xEF\xBF\xBD")}, TextEncoding::Ansi},
    };
    ScopedWorkDir dir;
    for (const auto& c : cases) {
        writeFileBytes(dir.file("f.txt"), c.bytes);
        TStrings list;
        list.LoadFromFile(dir.file("f.txt"));
        EXPECT_EQ(list.lines(), c.lines) << c.name;
        EXPECT_EQ(list.encoding(), c.encoding) << c.name;
    }
}

TEST(TStrings, WritesBackInTheEncodingItWasReadIn) {
    const QByteArray files[] = {
        "\xEF\xBB\xBF" "Ctrl+a\r\nb\r\n",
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"KeyNum3.txt"});
}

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

TEST(TStrings, IndexOutOfRangeThrowsInsteadOfCorrupting) {
    TStrings list;
    EXPECT_THROW(list.Delete(0), std::out_of_range);
    EXPECT_THROW(list.Put(0, "x"), std::out_of_range);
}
