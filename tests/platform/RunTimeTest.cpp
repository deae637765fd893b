/*
 * Tests the runtime helpers: StrToInt's decimal parsing, IntToHex and IntToStr formatting, the
 * timed SleepAfterDoing, FilePathOf's joining of an application path with a backslashed relative
 * part, GetCurrentDir, and AnsiCodec's conversion between bytes and QString. AnsiCodec takes its
 * code page from the C locale, or from the page named by a setting, and that choice is shared by
 * the whole process. Latin1Locale switches the locale for one test and calls AnsiCodec::reset on
 * the way in and out, and ScopedCodePageSetting sets a page for one scope. The tests expect each
 * conversion to use the choice in force at the time of the call.
 */
#include "platform/RunTime.h"
#include "platform/AnsiCodec.h"
#include "platform/Errors.h"

#include "TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

// Leading zeros, a sign and leading spaces are accepted, and both int32 limits must parse. The
// minimum is written as -2147483647 - 1 because 2147483648 on its own is not an int literal.
TEST(StrToInt, ConvertsDecimalText) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"04", 4},
        {"128", 128},
        {"-7", -7},
        {"+9", 9},
        {"  12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

// Trailing spaces, separators, a hex prefix and values one past the int32 maximum or far beyond it
// are refused. Each one must raise ConvertError, and its message must quote the offending text.
TEST(StrToInt, RefusesMalformedTextNamingIt) {
    for (const char* text :
         {"", " ", "-", "12 ", "1,2", "0x10", "abc", "2147483648", "9999999999999"}) {
        try {
            StrToInt(QString::fromLatin1(text));
            // Reached only when no exception was thrown; ADD_FAILURE lets the loop go on, so every
            // text is still checked.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const ConvertError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(text))) << text;
        }
    }
}

// The width is a minimum, not a cut: 0x1FF at width 2 keeps all three digits, and 4 is padded to
// "04".
TEST(IntToHex, PadsAndUsesUpperCase) {
    EXPECT_EQ(IntToHex(0x7C, 2), "7C");
    EXPECT_EQ(IntToHex(4, 2), "04");
    EXPECT_EQ(IntToHex(0x1FF, 2), "1FF");
    EXPECT_EQ(IntToStr(43), "43");
}

// Only the program's own path literals are written the Windows way; the working directory's
// name is used byte for byte, backslashes and bytes that are no text in the locale included.
// The work is done within the wait, which lasts at least as long as asked for all the same.
TEST(SleepAfterDoing, DoesTheWorkOnceAndWaitsTheWholeTime) {
    // The lambda captures the counter by reference, so the test can see exactly how many times the
    // work ran. The steady clock keeps the elapsed time from going backwards.
    constexpr unsigned kWaitMs = 20;
    int works = 0;
    const auto start = std::chrono::steady_clock::now();
    SleepAfterDoing(kWaitMs, [&] { ++works; });
    EXPECT_EQ(works, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWaitMs));
}

// In case 3 the application path's own backslash survives, and in case 4 its byte 0xE9 does; only
// the relative part is rewritten. hasExactText is false when the path's bytes are not valid text,
// as a lone 0xE9 is not.
TEST(FilePathOf, TurnsOnlyTheRelativePartsBackslashesIntoSlashes) {
    const struct {
        const char* appPath;
        const char* relative;
        QByteArray bytes;
    } cases[] = {
        {"/home/u/pad", "\\log\\KeyCode0.txt", "/home/u/pad/log/KeyCode0.txt"},
        {"/x", "\\BMP\\ESC_H.gif", "/x/BMP/ESC_H.gif"},
        {"/home/u/x\\y", "\\log\\KeyNum8.txt", "/home/u/x\\y/log/KeyNum8.txt"},
        {"/home/u/caf\xE9", "\\BMP\\1.bmp", "/home/u/caf\xE9/BMP/1.bmp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilePathOf(c.appPath, c.relative).bytes(), c.bytes) << c.appPath;
    }
    EXPECT_TRUE(FilePathOf("/x", "\\a").hasExactText());
    EXPECT_FALSE(FilePathOf("/caf\xE9", "\\a").hasExactText());
}

// The comparison is made as QString, so both sides are taken as the same text.
TEST(GetCurrentDir, IsTheProcessWorkingDirectory) {
    EXPECT_EQ(QString::fromStdString(GetCurrentDir()), QDir::currentPath());
}

// Switches the process to a Latin-1 locale built for the test; skipped where the locale tools
// are missing.
class Latin1Locale {
public:
    // localedef compiles an en_US ISO-8859-1 locale into the temporary folder. If it exits with a
    // non-zero status, the constructor returns at once: m_active stays false and the locale is
    // left alone. LOCPATH must point at the folder before setlocale, or the new name would not be
    // found. AnsiCodec::reset makes the codec drop the page it had already picked.
    Latin1Locale() {
        const QString name = QStringLiteral("en_US.ISO-8859-1");
        const int rc = QProcess::execute(QStringLiteral("localedef"),
                                         {"-i", "en_US", "-f", "ISO-8859-1", m_dir.filePath(name)});
        if (rc != 0) {
            return;
        }
        // The name returned by a query setlocale may be overwritten by the next setlocale call, so
        // it is copied into a std::string before the switch.
        m_previous = std::setlocale(LC_ALL, nullptr);
        setenv("LOCPATH", m_dir.path().toLocal8Bit().constData(), 1);
        m_active = std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
        AnsiCodec::reset();
    }
    // The old locale is restored only if one was saved. LOCPATH is cleared and the codec reset
    // either way, so later tests see the process's default page again.
    ~Latin1Locale() {
        if (m_previous) {
            std::setlocale(LC_ALL, m_previous->c_str());
        }
        unsetenv("LOCPATH");
        AnsiCodec::reset();
    }
    bool active() const { return m_active; }

private:
    // Holds the compiled locale files, which are removed together with the object.
    QTemporaryDir m_dir;
    std::optional<std::string> m_previous;
    bool m_active = false;
};

// Under Latin-1, "é" is the single byte 0xE9. The emoji is a surrogate pair, two QChars, yet it
// yields a single '?', so "a”b😀c" becomes the five bytes "a?b?c".
TEST(AnsiCodec, UsesTheLocaleCharacterSet) {
    Latin1Locale locale;
    if (!locale.active()) {
        GTEST_SKIP() << "no Latin-1 locale can be built here";
    }
    EXPECT_EQ(AnsiCodec::codePageName(), "ISO-8859-1");
    EXPECT_EQ(AnsiCodec::decode("caf\xE9"), QString::fromUtf8("café"));
    EXPECT_EQ(AnsiCodec::encode(QString::fromUtf8("café")), QByteArray("caf\xE9"));
    // Characters the code page lacks are written as '?', never dropped or crashing.
    EXPECT_EQ(AnsiCodec::encode(QString::fromUtf8("a”b😀c")), QByteArray("a?b?c"));
}

// With no setting and no locale change, the process's C locale is read as UTF-8. The invalid byte
// 0xFF decodes to U+FFFD, which is EF BF BD in UTF-8, and a lone high surrogate is encoded as '?'.
TEST(AnsiCodec, CLocaleCountsAsUtf8AndBadBytesBecomeReplacementCharacters) {
    EXPECT_EQ(AnsiCodec::codePageName(), "UTF-8");
    EXPECT_EQ(AnsiCodec::decode("a\xFF"
                                "b"),
              QString::fromUtf8("a\xEF\xBF\xBD"
                                "b"));
    EXPECT_EQ(AnsiCodec::encode(QString::fromUtf8("”")), QByteArray("\xE2\x80\x9D"));
    QString loneSurrogate = QStringLiteral("x");
    loneSurrogate.append(QChar(0xD800));
    EXPECT_EQ(AnsiCodec::encode(loneSurrogate), QByteArray("x?"));
}

// Text after text encoded into one buffer gives each text's own bytes, whatever came before.
TEST(AnsiCodec, EncodingIntoAReusedBufferGivesEachTextItsOwnBytes) {
    // One buffer is reused for every text, among them an empty text and a lone surrogate, and it
    // must match the returning overload each time. The check is repeated under an unknown page
    // name as well as under real ones.
    QString loneSurrogate = QStringLiteral("x");
    loneSurrogate.append(QChar(0xD800));
    const QString texts[] = {QString::fromUtf8("Shift+” and more"), QStringLiteral("a"), QString(),
                             loneSurrogate, QString::fromUtf8("”")};
    for (const char* page : {"UTF-8", "CP932", "NO-SUCH-PAGE"}) {
        ScopedCodePageSetting setting(page);
        QByteArray buffer;
        for (const QString& text : texts) {
            AnsiCodec::encode(text, buffer);
            EXPECT_EQ(buffer, AnsiCodec::encode(text)) << page << ": " << text.toStdString();
        }
    }
}

// The same bytes, read under one setting after another: each read takes the code page set now.
TEST(AnsiCodec, EachSettingConvertsInItsOwnCodePage) {
    // The bytes 0x81 0x68 read three ways. CP932 takes them as one character, U+201D. Latin-1
    // takes them as U+0081 followed by 'h'. UTF-8 rejects 0x81, giving U+FFFD then 'h'. The CP932
    // row is repeated last to show the page can be switched back after the others.
    const QByteArray bytes("Shift+\x81\x68");
    const struct {
        const char* page;
        QString text;
    } cases[] = {
        {"CP932", QString::fromUtf8("Shift+\u201D")},
        {"ISO-8859-1", QString::fromUtf8("Shift+\u0081h")},
        {"UTF-8", QString::fromUtf8("Shift+\uFFFDh")},
        {"CP932", QString::fromUtf8("Shift+\u201D")},
    };
    for (const auto& row : cases) {
        ScopedCodePageSetting setting(row.page);
        EXPECT_EQ(AnsiCodec::decode(bytes), row.text) << row.page;
        // A U+FFFD cannot encode back to the byte it replaced, so the round trip is checked only
        // for rows without one.
        if (!row.text.contains(QChar(0xFFFD))) {
            EXPECT_EQ(AnsiCodec::encode(row.text), bytes) << row.page;
        }
    }
}

// The page name is matched without regard to case: "utf-8" is reported as "UTF-8". An unknown name
// leaves a problem text that names PADPROG_CODEPAGE and the bad value.
TEST(AnsiCodec, TheSettingNamesTheSlotFilesCodePage) {
    {
        ScopedCodePageSetting setting("CP932");
        EXPECT_EQ(AnsiCodec::codePageName(), "CP932");
        EXPECT_EQ(AnsiCodec::settingProblem(), std::nullopt);
        // The right double quotation mark of Shift+2 on a Japanese keyboard.
        EXPECT_EQ(AnsiCodec::decode("Shift+\x81\x68"), QString::fromUtf8("Shift+”"));
        EXPECT_EQ(AnsiCodec::encode(QString::fromUtf8("Shift+”")), QByteArray("Shift+\x81\x68"));
    }
    {
        ScopedCodePageSetting setting("utf-8");
        EXPECT_EQ(AnsiCodec::codePageName(), "UTF-8");
    }
    // This last setting stays in force until the end of the test body.
    ScopedCodePageSetting setting("NO-SUCH-PAGE");
    const std::optional<QString> problem = AnsiCodec::settingProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains("PADPROG_CODEPAGE") && problem->contains("NO-SUCH-PAGE"))
        << problem->toStdString();
}
