// Saves killed at each of their steps (a process of its own, killed as kill -9 would), then the
// next program that reads slots run in the same working directory: padprog after the window
// program's save, padprog-cli after an import. And padprog reading a slot while an import,
// paused at each of its steps in turn, saves it.

#include "app/Program.h"
#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"
#include "storage/UnconfirmedSlots.h"

#include "ControlLookup.h"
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
    SystemDeviceIo io;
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

namespace {

// A list as its file holds it, lines ended by CR LF.
QByteArray fileText(const TStrings& list) {
    QByteArray text;
    for (const QString& line : list.lines()) {
        text += line.toUtf8() + "\r\n";
    }
    return text;
}

} // namespace

// The key of slot 41 opened in padprog while padprog-cli import, paused before each of its
// steps in turn, saves the slot: the editor gets the slot's files whole, old or new, never a
// mix of the two.
TEST(SlotReaderTest, AKeyOpenedDuringAnImportGetsItsSlotOldOrNew) {
    const CrashCase& import = kCrashCases[1];
    const SlotChange& slot41 = import.changedSlots.at(41);
    PreparedWorkDir dir;
    writeFileBytes(dir.file("macros.yaml"), import.document);
    QTemporaryDir devices;
    HidFixtureTree tree(devices.path().toStdString());
    SystemDeviceIo io;
    Program program(tree.roots(), io);
    ASSERT_TRUE(program.start());
    TForm1& keypad = program.keypadWindow();
    keypad.Timer1.SetEnabled(false);
    keypad.Show();
    bool saved = false;
    for (int step = 1; !saved; ++step) {
        for (const auto& [slot, change] : import.changedSlots) {
            dir.writeSlot(slot, change.before[0], change.before[1], change.before[2]);
        }
        QProcess child;
        child.setWorkingDirectory(dir.path());
        child.start(PADPROG_SAVE_CRASH_CHILD,
                    {"import", dir.file("macros.yaml"), QString::number(step), "pause"});
        QByteArray said;
        while (!said.contains('\n') && child.waitForReadyRead(kProcessMs)) {
            said += child.readAllStandardOutput();
        }
        SCOPED_TRACE(said.toStdString());
        const bool paused = said.startsWith("paused before step");
        bool goneOn = false;
        const auto goOn = [&] {
            if (!std::exchange(goneOn, true)) {
                child.write("\n");
                ASSERT_TRUE(child.waitForBytesWritten(kProcessMs));
            }
        };
        {
            // The import holds what it saves: a key opened meanwhile waits for it to finish.
            const ScopedStepHook letImportFinish([&](std::string_view step) {
                if (step == "wait for lock") {
                    goOn();
                }
            });
            ClickControl(keypad, "Key_10");
        }
        goOn();
        ASSERT_TRUE(child.waitForFinished(kProcessMs));
        said += child.readAllStandardOutput();
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child.exitCode(), kExitOk) << child.readAllStandardError().toStdString();
        saved = !paused;
        TForm2& editor = program.editorWindow();
        const SlotFilesContent read{fileText(editor.KeyCode->Lines()),
                                    fileText(editor.KeyNum->Lines()),
                                    fileText(editor.LineBuf->Lines())};
        EXPECT_TRUE(read == slot41.before || read == slot41.after)
            << "step " << step << ": " << read[0].toStdString() << read[1].toStdString()
            << read[2].toStdString();
        editor.SpeedButton1Click(nullptr);
    }
}
