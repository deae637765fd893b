// Saves killed at each of their steps (a process of its own, killed as kill -9 would), then the
// next program that reads slots run in the same working directory: padprog after the window
// program's save, padprog-cli after an import.

#include "app/Program.h"
#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "storage/UnconfirmedSlots.h"

#include "TestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <array>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr int kProcessMs = 30000;

// A slot's KeyCode, KeyNum and LineBuf contents.
using SlotFilesContent = std::array<QByteArray, 3>;

struct SlotChange {
    SlotFilesContent before;
    SlotFilesContent after;
};

// A save the child process makes, the slots it changes and the next program that reads them.
struct CrashCase {
    const char* name;
    QStringList childArguments; // before the step; "DOCUMENT" stands for the document's path
    QByteArray document;        // what import reads
    std::map<int, SlotChange> changedSlots;
    bool endsInTheTransfer; // the child dies sending what it saved, not by returning
    void (*restart)(const PreparedWorkDir& dir);
};

void startPadprog(const PreparedWorkDir&) {
    QTemporaryDir devices;
    HidFixtureTree tree(devices.path().toStdString());
    PosixDeviceIo io;
    Program restarted(tree.roots(), io);
    ASSERT_TRUE(restarted.start());
}

void listWithPadprogCli(const PreparedWorkDir& dir) {
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    CliSystem system;
    system.defaultWorkDir = dir.path();
    system.out = &outStream;
    system.err = &errStream;
    const int status = RunCli({QStringLiteral("list")}, system);
    errStream.flush();
    ASSERT_EQ(status, kExitOk) << err.toStdString();
}

const SlotFilesContent kOld41{"a\r\nb\r\n", "0,04\r\n0,05\r\n", "1\r\n1\r\n"};

const CrashCase kCrashCases[] = {
    {"WindowProgram",
     {"window"},
     {},
     // Key_10 in "MOD0" after the child adds Q to its macro.
     {{41, {kOld41, {"a\r\nb\r\nq\r\n", "0,04\r\n0,05\r\n0,20\r\n", "1\r\n1\r\n1\r\n"}}}},
     true,
     startPadprog},
    {"Import",
     {"import", "DOCUMENT"},
     "format: 1\n"
     "slots:\n"
     "  - {slot: 8, strokes: [A]}\n"
     "  - {slot: 41, strokes: [LShift+B]}\n",
     {{8, {{"old\r\n", "0,18\r\n", "3\r\n"}, {"a\r\n", "0,04\r\n", "1\r\n"}}},
      {41, {kOld41, {"Shift+B\r\n", "2,05\r\n", "7\r\n"}}}},
     false,
     listWithPadprogCli},
};

SlotFilesContent slotFiles(const PreparedWorkDir& dir, int slot) {
    SlotFilesContent files;
    const char* stems[] = {"KeyCode", "KeyNum", "LineBuf"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = readFileBytes(dir.slotFile(QStringLiteral("%1%2.txt").arg(stems[i]).arg(slot)));
    }
    return files;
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

class SaveCrash : public ::testing::TestWithParam<CrashCase> {};

} // namespace

TEST_P(SaveCrash, AKillAtAnyStepLeavesEverySlotOldOrNewAfterTheNextRun) {
    const CrashCase& crash = GetParam();
    PreparedWorkDir dir;
    const AnsiString appPath = dir.path().toStdString();
    QStringList arguments = crash.childArguments;
    arguments.replaceInStrings(QStringLiteral("DOCUMENT"), dir.file("macros.yaml"));
    writeFileBytes(dir.file("macros.yaml"), crash.document);
    bool killedOld = false;
    bool killedNew = false;
    const auto allSlots = static_cast<qsizetype>(crash.changedSlots.size());
    bool saved = false;
    for (int step = 1; !saved; ++step) {
        for (const auto& [slot, change] : crash.changedSlots) {
            dir.writeSlot(slot, change.before[0], change.before[1], change.before[2]);
        }
        QFile::remove(dir.file("unconfirmed-slots.txt"));
        QProcess child;
        child.setWorkingDirectory(dir.path());
        child.start(PADPROG_SAVE_CRASH_CHILD, arguments + QStringList{QString::number(step)});
        ASSERT_TRUE(child.waitForFinished(kProcessMs));
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        SCOPED_TRACE(said.toStdString() + child.readAllStandardError().toStdString());
        saved = said.contains("saved in");
        ASSERT_TRUE(saved || said.contains(QStringLiteral("killed before step %1:").arg(step)));
        if (saved && !crash.endsInTheTransfer) {
            ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(child.exitCode(), kExitOk);
        } else {
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
        }

        crash.restart(dir);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        QList<int> newSlots;
        for (const auto& [slot, change] : crash.changedSlots) {
            const SlotFilesContent files = slotFiles(dir, slot);
            ASSERT_TRUE(files == change.before || files == change.after) << "slot " << slot;
            if (files == change.after) {
                newSlots << slot;
            }
        }
        EXPECT_EQ(leftovers(dir), QStringList());
        // The keypad has the old macros, and lags behind the new ones.
        EXPECT_EQ(UnconfirmedSlots(appPath), newSlots);
        killedOld = killedOld || (!saved && newSlots.size() < allSlots);
        killedNew = killedNew || (!saved && !newSlots.isEmpty());
        if (saved) {
            EXPECT_EQ(newSlots.size(), allSlots);
        }
    }
    // Some kills came before a save was bound to complete, others after.
    EXPECT_TRUE(killedOld && killedNew);
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveCrash, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.name); });
