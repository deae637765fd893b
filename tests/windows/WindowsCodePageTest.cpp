// The code page of Japanese Windows, CP932, as the ANSI code page: the test runs in Wine under a
// ja_JP.UTF-8 locale, from which Wine takes it.

#include "platform/AnsiCodec.h"
#include "platform/TStrings.h"

#include "CliTestSupport.h"

#include <QDir>
#include <array>
#include <gtest/gtest.h>

namespace {

// ア (0x83 0x41) and 表, whose second byte is a backslash (0x95 0x5C), and half-width カ (0xB6).
const QByteArray kCp932Text = "\x83\x41\x95\x5C\xB6";
const QString kText = QStringLiteral("ア表ｶ");

TEST(WindowsCodePage, IsTheAnsiCodePageAndConvertsAsWindowsDoes) {
    AnsiCodec::reset();
    ASSERT_EQ(AnsiCodec::codePageName(), "CP932");
    EXPECT_EQ(AnsiCodec::decode(kCp932Text), kText);
    EXPECT_EQ(AnsiCodec::encode(kText), kCp932Text);
    // A lead byte without its second byte, and a character CP932 lacks.
    EXPECT_EQ(AnsiCodec::decode("a\x83"), QStringLiteral("a\uFFFD"));
    EXPECT_EQ(AnsiCodec::encode(QStringLiteral("é")), "?");
}

TEST(WindowsCodePage, SlotFilesAreReadAndWrittenByteForByte) {
    ScopedWorkDir dir;
    const QByteArray bytes = kCp932Text + "\r\nShift+\x82\xA0\r\n";
    writeFileBytes(dir.file("KeyCode8.txt"), bytes);
    TStrings list;
    list.LoadFromFile(FilePath(dir.file("KeyCode8.txt")));
    EXPECT_EQ(list.lines(), (QStringList{kText, QStringLiteral("Shift+あ")}));
    list.SaveToFile(FilePath(dir.file("KeyCode9.txt")));
    EXPECT_EQ(readFileBytes(dir.file("KeyCode9.txt")), bytes);
}

class WindowsCp932ExportImportTest : public CliTest {
protected:
    WindowsCp932ExportImportTest() { m_system.pictureSetDir = pictureSetDir(); }
};

TEST_F(WindowsCp932ExportImportTest, ExportAndImportGiveTheSlotFilesBackByteForByte) {
    const std::array<std::pair<const char*, QByteArray>, 3> files{{
        {"KeyCode8.txt", kCp932Text.first(2) + "\r\n" + kCp932Text.sliced(2, 2) + "\r\n"},
        {"KeyNum8.txt", "0,04\r\n0,05\r\n"},
        {"LineBuf8.txt", "1\r\n1\r\n"},
    }};
    PreparedWorkDir from;
    for (const auto& [name, bytes] : files) {
        from.writeSlotFile(QString::fromLatin1(name), bytes);
    }
    m_system.defaultWorkDir = from.path();
    const CliRun exported = run({"export", "8"});
    ASSERT_EQ(exported.status, kExitOk) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains("codepage: CP932")) << exported.out.toStdString();

    QTemporaryDir to;
    const QString document = QDir(to.path()).filePath(QStringLiteral("macros.yaml"));
    writeFileBytes(document, exported.out.toUtf8());
    const QString workDir = QDir(to.path()).filePath(QStringLiteral("work"));
    const CliRun imported = run({"import", "--dir", workDir, document});
    ASSERT_EQ(imported.status, kExitOk) << imported.err.toStdString();
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(readFileBytes(QDir(workDir).filePath(QStringLiteral("log/") + name)), bytes)
            << name;
    }
}

} // namespace
