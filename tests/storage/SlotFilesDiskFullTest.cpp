// Saving a slot on a disk that fills up part-way: Linux's file size limit stands for the full
// disk.

#include "platform/Errors.h"
#include "storage/SlotFiles.h"

#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

// A save that fails part-way leaves the whole slot as it was: its files always fit together.
TEST(SlotFilesOnAFullDisk, ASlotIsWrittenAsOneUnit) {
    ScopedWorkDir dir;
    QDir().mkpath(dir.file("log"));
    const auto put = [&](const char* name, const QByteArray& bytes) {
        writeFileBytes(dir.file(QStringLiteral("log/") + name), bytes);
    };
    const auto bytesOf = [&](const char* name) {
        return readFileBytes(dir.file(QStringLiteral("log/") + name));
    };
    put("KeyCode41.txt", "a\r\nb\r\n");
    put("KeyNum41.txt", "0,04\r\n0,05\r\n");
    put("LineBuf41.txt", "1\r\n1\r\n");
    TStrings keyCode, keyNum, lineBuf;
    keyCode.Assign({"a", "b", "q"});
    keyNum.Assign({"0,04", "0,05", "0,20"});
    lineBuf.Assign({"1", "1", "1"});
    {
        // The disk fills up after the KeyCode file (9 bytes), within the KeyNum file (18).
        ScopedFileSizeLimit diskFull(10);
        EXPECT_THROW(WriteSlot(dir.path().toStdString(), 41, keyCode, keyNum, lineBuf),
                     FileCreateError);
    }
    EXPECT_EQ(bytesOf("KeyCode41.txt"), "a\r\nb\r\n");
    EXPECT_EQ(bytesOf("KeyNum41.txt"), "0,04\r\n0,05\r\n");
    EXPECT_EQ(bytesOf("LineBuf41.txt"), "1\r\n1\r\n");
}
