#include "platform/Errors.h"
#include "storage/SlotFiles.h"

#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(SlotFilePath, NamesFilesBySlotWithoutPadding) {
    EXPECT_EQ(SlotFilePath("/p", SlotFile::KeyCode, 0), "/p\\log\\KeyCode0.txt");
    EXPECT_EQ(SlotFilePath("/p", SlotFile::KeyNum, 43), "/p\\log\\KeyNum43.txt");
    EXPECT_EQ(SlotFilePath("/p", SlotFile::LineBuf, 8), "/p\\log\\LineBuf8.txt");
}

class SlotFilesTest : public ::testing::Test {
protected:
    SlotFilesTest() { QDir().mkpath(m_dir.file("log")); }
    AnsiString appPath() const { return m_dir.path().toStdString(); }
    QByteArray bytesOf(const QString& name) const { return readFileBytes(m_dir.file("log/" + name)); }
    void put(const QString& name, const QByteArray& bytes) { writeFileBytes(m_dir.file("log/" + name), bytes); }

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
    const std::array<std::int32_t, 40> lineVal{7, 7};

    WriteSlotStrokes(appPath(), 8, keyCode, keyNum);
    RegenerateLineBuf(lineBuf, keyCode.Count(), lineVal);
    WriteLineBuf(appPath(), 8, lineBuf);

    EXPECT_EQ(bytesOf("KeyCode8.txt"), QByteArray("Shift+A\r\nAlt+9+4\r\n"));
    EXPECT_EQ(bytesOf("KeyNum8.txt"), QByteArray("2,04\r\n132,97\r\n132,92\r\n"));
    EXPECT_EQ(bytesOf("LineBuf8.txt"), QByteArray("7\r\n7\r\n"));

    TStrings readNum, readCode, readBuf;
    ReadSlot(appPath(), 8, readNum, readCode, readBuf);
    EXPECT_EQ(readNum.lines(), keyNum.lines());
    EXPECT_EQ(readCode.lines(), keyCode.lines());
    EXPECT_EQ(readBuf.lines(), (QStringList{"7", "7"}));
}

TEST_F(SlotFilesTest, AnEmptyMacroWritesThreeEmptyFilesAndTestsBlank) {
    TStrings keyCode, keyNum, lineBuf, scratch;
    WriteSlotStrokes(appPath(), 0, keyCode, keyNum);
    RegenerateLineBuf(lineBuf, keyCode.Count(), std::array<std::int32_t, 40>{});
    WriteLineBuf(appPath(), 0, lineBuf);
    for (const char* name : {"KeyCode0.txt", "KeyNum0.txt", "LineBuf0.txt"}) {
        EXPECT_EQ(bytesOf(name), QByteArray()) << name;
    }
    EXPECT_FALSE(TestSlot(appPath(), 0, scratch));
    put("KeyCode0.txt", "\r\n");
    EXPECT_TRUE(TestSlot(appPath(), 0, scratch));
}

TEST_F(SlotFilesTest, AMissingFileFailsNamingIt) {
    put("KeyNum5.txt", "0,41\r\n");
    TStrings keyNum, keyCode, lineBuf;
    try {
        ReadSlot(appPath(), 5, keyNum, keyCode, lineBuf);
        FAIL() << "no error";
    } catch (const FileOpenError& error) {
        EXPECT_TRUE(error.message().endsWith("log/KeyCode5.txt\". No such file or directory"))
            << error.message().toStdString();
    }
    EXPECT_EQ(keyNum.lines(), QStringList{"0,41"}); // what was read before the failure stays
}
