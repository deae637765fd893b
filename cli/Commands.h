#pragma once

// The commands of padprog-cli. Each writes its results to the system's output, its errors to
// the error output, and returns the exit status.

#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "platform/RunTime.h"
#include "storage/SlotJournal.h"

#include <optional>

int RunList(const CommandLine& line, CliSystem& system);
int RunProgram(const CommandLine& line, CliSystem& system);
int RunDoctor(const CommandLine& line, CliSystem& system);
int RunExport(const CommandLine& line, CliSystem& system);
int RunImport(const CommandLine& line, CliSystem& system);

// The working directory the command works in: --dir, else the default.
QString WorkDirOf(const CommandLine& line, const CliSystem& system);

// Whether `workDir` holds the log folder of the slot files, as a prepared working directory
// does.
bool HoldsSlotFolder(const QString& workDir);

// The working directory as AppPath: absolute, in the file system's encoding.
AnsiString AppPathOf(const QString& workDir);

// "MOD1 7/Home": the mode and the name of the key that opens `slot`.
QString SlotKeyText(int slot);

// "1 stroke", "2 strokes".
QString StrokeCount(qsizetype count);

// The slot folder of a working directory while a command reads its slots: locked, and
// recovered first from a save that was cut short (RecoverSlotFolder), so that no slot is read
// half saved. When that fails, failure() says why and failureStatus() is the exit status.
class HeldSlotFolder {
public:
    explicit HeldSlotFolder(const AnsiString& appPath);

    bool failed() const { return m_failureStatus != kExitOk; }
    const QString& failure() const { return m_failure; }
    int failureStatus() const { return m_failureStatus; }
    const SlotRecovery& recovery() const { return m_recovery; }
    // The slots saved but not confirmed by the keypad (UnconfirmedSlots), read under the lock.
    const QList<int>& unconfirmed() const { return m_unconfirmed; }
    // What the recovery did and found, one sentence each; `warning` for what the user may
    // want to act on.
    struct Note {
        bool warning = false;
        QString text;
    };
    QList<Note> notes() const;
    // Lets go of the lock, before the command waits on the keypad.
    void release() { m_lock.reset(); }

private:
    std::optional<SlotFolderLock> m_lock;
    SlotRecovery m_recovery;
    QList<int> m_unconfirmed;
    QString m_failure;
    int m_failureStatus = kExitOk;
};
