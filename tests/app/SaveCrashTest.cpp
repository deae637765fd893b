// The window program's save killed at each of its steps (a process of its own, killed as kill
// -9 would), then padprog started again in the same working directory.

#include "app/Program.h"
#include "storage/UnconfirmedSlots.h"

#include "TestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kProcessMs = 30000;

// Slot 41 (Key_10 in "MOD0") before and after the child adds Q to its macro.
const QByteArray kOldKeyCode("a\r\nb\r\n");
const QByteArray kOldKeyNum("0,04\r\n0,05\r\n");
const QByteArray kOldLineBuf("1\r\n1\r\n");
const QByteArray kNewKeyCode("a\r\nb\r\nq\r\n");
const QByteArray kNewKeyNum("0,04\r\n0,05\r\n0,20\r\n");
const QByteArray kNewLineBuf("1\r\n1\r\n1\r\n");

// "old" or "new" when the slot's three files all hold that macro, else "mixed".
QString slot41(const PreparedWorkDir& dir) {
    const QByteArray files[] = {readFileBytes(dir.slotFile("KeyCode41.txt")),
                                readFileBytes(dir.slotFile("KeyNum41.txt")),
                                readFileBytes(dir.slotFile("LineBuf41.txt"))};
    if (files[0] == kOldKeyCode && files[1] == kOldKeyNum && files[2] == kOldLineBuf) {
        return "old";
    }
    if (files[0] == kNewKeyCode && files[1] == kNewKeyNum && files[2] == kNewLineBuf) {
        return "new";
    }
    return "mixed";
}

// The files of a save left in the slot folder or the working directory.
QStringList leftovers(const PreparedWorkDir& dir) {
    QStringList found;
    for (const QString& folder : {dir.path(), dir.file("log")}) {
        for (const QString& name :
             QDir(folder).entryList({".padprog-*"}, QDir::Files | QDir::Hidden)) {
            found << folder + '/' + name;
        }
    }
    return found;
}

} // namespace

TEST(SaveCrash, AKillAtAnyStepOfASaveLeavesTheSlotOldOrNewAfterTheNextStart) {
    PreparedWorkDir dir;
    const AnsiString appPath = dir.path().toStdString();
    QTemporaryDir devices;
    HidFixtureTree tree(devices.path().toStdString());
    PosixDeviceIo io;
    bool killedOld = false;
    bool killedNew = false;
    bool saved = false;
    for (int step = 1; !saved; ++step) {
        dir.writeSlot(41, kOldKeyCode, kOldKeyNum, kOldLineBuf);
        QFile::remove(dir.file("unconfirmed-slots.txt"));
        QProcess child;
        child.setWorkingDirectory(dir.path());
        child.start(PADPROG_SAVE_CRASH_CHILD, {QString::number(step)});
        ASSERT_TRUE(child.waitForFinished(kProcessMs));
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        SCOPED_TRACE(said.toStdString() + child.readAllStandardError().toStdString());
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        saved = said.startsWith("saved in");
        ASSERT_TRUE(saved || said.startsWith(QStringLiteral("killed before step %1:").arg(step)));

        {
            Program restarted(tree.roots(), io);
            ASSERT_TRUE(restarted.start());
        }
        const QString slot = slot41(dir);
        ASSERT_NE(slot, "mixed");
        EXPECT_EQ(leftovers(dir), QStringList());
        // The keypad has the old macro, or lags behind the new one.
        EXPECT_EQ(UnconfirmedSlots(appPath), slot == "new" ? QList<int>{41} : QList<int>());
        killedOld = killedOld || (!saved && slot == "old");
        killedNew = killedNew || (!saved && slot == "new");
        if (saved) {
            EXPECT_EQ(slot, "new");
        }
    }
    // Some kills came before the save was bound to complete, others after.
    EXPECT_TRUE(killedOld && killedNew);
}
