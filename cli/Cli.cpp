/*
 * Carries out one padprog-cli run: RunCli parses the arguments, answers help and version itself,
 * and otherwise hands the command line and the CliSystem to the matching Run function, returning
 * its exit status. The helpers below serve the commands: they pick the working directory, test it
 * for a slot folder, describe a slot's key and count strokes. HeldSlotFolder locks a slot folder,
 * settles saves cut short and loads the unconfirmed slots, keeping any failure as a message and
 * status instead of throwing; notes() then describes what the recovery did.
 */
#include "cli/Cli.h"

#include "cli/Commands.h"
#include "keypad/SlotKeys.h"
#include "platform/FolderLock.h"
#include "platform/Utf8View.h"
#include "storage/UnconfirmedSlots.h"

#include <QDir>
#include <QFileInfo>

int RunCli(const QStringList& arguments, CliSystem& system) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    // A parse failure goes to err with the command's usage text and returns kExitUsage; no command
    // runs.
    if (!parsed.line) {
        *system.err << CommandName(parsed.command) << ": " << parsed.error << '\n'
                    << UsageText(parsed.command) << "Try '" << CommandName(parsed.command)
                    << " --help' for more.\n";
        system.err->flush();
        return kExitUsage;
    }
    const CommandLine& line = *parsed.line;
    // Help is checked before version, so when both are asked for only the help text is printed.
    if (line.help) {
        *system.out << HelpText(line.command);
        system.out->flush();
        return kExitOk;
    }
    if (line.version) {
        *system.out << VersionText() << '\n';
        system.out->flush();
        return kExitOk;
    }
    // CliCommand::None reaches no Run function and so keeps this failure status.
    int status = kExitFailure;
    switch (line.command) {
    case CliCommand::List:
        status = RunList(line, system);
        break;
    case CliCommand::Program:
        status = RunProgram(line, system);
        break;
    case CliCommand::Doctor:
        status = RunDoctor(line, system);
        break;
    case CliCommand::Export:
        status = RunExport(line, system);
        break;
    case CliCommand::Import:
        status = RunImport(line, system);
        break;
    case CliCommand::None:
        break;
    }
    // Both streams are flushed for every dispatched command, whatever status it returned.
    system.out->flush();
    system.err->flush();
    return status;
}

QString WorkDirOf(const CommandLine& line, const CliSystem& system) {
    return line.dir.isEmpty() ? system.defaultWorkDir : line.dir;
}

bool HoldsSlotFolder(const QString& workDir) {
    // Only a directory named log counts; a plain file of that name does not.
    return QFileInfo(QDir(workDir).filePath(QStringLiteral("log"))).isDir();
}

AnsiString AppPathOf(const QString& workDir) {
    return FilePath(QDir(workDir).absolutePath()).bytes().toStdString();
}

// A slot that no key owns gives "no key"; otherwise the mode's caption followed by the key's name.
QString SlotKeyText(int slot) {
    const std::optional<SlotKey> owner = KeyOfSlot(slot);
    if (!owner) {
        return QStringLiteral("no key");
    }
    return QStringLiteral("%1 %2").arg(QLatin1String(kModeCaptions[owner->modeFlag]),
                                       fromUtf8View(owner->key->nameText));
}

// For example, 1 gives "1 stroke", while 0 and 3 give "0 strokes" and "3 strokes".
QString StrokeCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 stroke") : QStringLiteral("%1 strokes").arg(count);
}

// A failure ends the constructor early: a busy folder or a failed recovery skips loading the
// unconfirmed slots, and only the message and status are kept for the caller.
HeldSlotFolder::HeldSlotFolder(const AnsiString& appPath) {
    try {
        m_lock.emplace(appPath);
        m_recovery = RecoverSlotFolder(appPath);
    } catch (const FolderBusyError& error) {
        m_failure = error.message();
        m_failureStatus = kExitFailure;
        return;
    } catch (const PlatformError& error) {
        m_failure = QStringLiteral("a save cut short cannot be completed: ") + error.message();
        m_failureStatus = kExitBadSlotFiles;
        return;
    }
    try {
        m_unconfirmed = UnconfirmedSlots(appPath);
    } catch (const FileOpenError& error) {
        m_failure = error.message();
        m_failureStatus = kExitFailure;
    }
}

// The first member is true for saves that were undone and for files left alone; completed saves
// and removed temporary files give false.
QList<HeldSlotFolder::Note> HeldSlotFolder::notes() const {
    QList<Note> notes;
    for (const int slot : m_recovery.completed) {
        notes << Note{false, QStringLiteral("slot %1: a save that was cut short (the program "
                                            "ended part-way) was completed")
                                 .arg(slot)};
    }
    for (const int slot : m_recovery.undone) {
        notes << Note{true, QStringLiteral("slot %1: a save that was cut short could not be "
                                           "completed, as its new files were incomplete; they "
                                           "were removed")
                                .arg(slot)};
    }
    if (!m_recovery.removed.isEmpty()) {
        notes << Note{false, QStringLiteral("removed %1 temporary file(s) that saves cut short "
                                            "left: %2")
                                 .arg(m_recovery.removed.size())
                                 .arg(m_recovery.removed.join(QStringLiteral(", ")))};
    }
    for (const QString& file : m_recovery.earlierTemporary) {
        notes << Note{true, QStringLiteral("%1 is named as the temporary files that earlier "
                                           "versions left when a save was cut short; it is left "
                                           "alone in case it is yours: remove it if it is not")
                                .arg(file)};
    }
    return notes;
}
