// padprog-cli program: sends stored macros to the keypad.

#include "cli/Commands.h"

#include "device/HotplugWatcher.h"
#include "device/KeypadSession.h"
#include "device/SlotTransfer.h"
#include "keypad/KeypadProblemText.h"
#include "keypad/WorkingDirectory.h"
#include "storage/SlotContent.h"
#include "storage/UnconfirmedSlots.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// "slot 8 (MOD1 7/Home, 2 strokes)".
QString SlotTitle(const SlotContent& content) {
    return QStringLiteral("slot %1 (%2, %3)")
        .arg(content.slot)
        .arg(SlotKeyText(content.slot),
             StrokeCount(static_cast<qsizetype>(content.strokes.size())));
}

QString SecondsText(std::chrono::milliseconds time) {
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'g', 3);
}

// The system's reason for a failed write or read, after ": "; empty when there is none.
QString OutcomeDetail(const SlotTransferOutcome& outcome) {
    if (outcome.written >= 0) {
        return QStringLiteral(": %1 of %2 bytes written")
            .arg(outcome.written)
            .arg(outcome.reportBytes);
    }
    if (outcome.error != 0) {
        return QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(outcome.error));
    }
    return outcome.result == SlotTransferResult::InputFailed
               ? QStringLiteral(": the device is gone")
               : QString();
}

QString OutcomeText(const SlotTransferOutcome& outcome, std::chrono::milliseconds timeout) {
    const QString detail = OutcomeDetail(outcome);
    switch (outcome.result) {
    case SlotTransferResult::Acknowledged:
        return QStringLiteral("programmed");
    case SlotTransferResult::WriteFailed:
        return QStringLiteral("FAILED, the report could not be written") + detail;
    case SlotTransferResult::NoFirstAcknowledgement:
        return QStringLiteral(
                   "FAILED, no acknowledgement within %1 s (no A after the first report)")
            .arg(SecondsText(timeout));
    case SlotTransferResult::NoSecondAcknowledgement:
        return QStringLiteral("FAILED, no acknowledgement within %1 s (A came, no B after the "
                              "second report)")
            .arg(SecondsText(timeout));
    case SlotTransferResult::InputFailed:
        return QStringLiteral("FAILED, the keypad's keyboard interface could not be read") + detail;
    }
    return {};
}

// The slots the command line asks for: named, all, or those the keypad lags behind.
QList<int> RequestedSlots(const CommandLine& line, const HeldSlotFolder& folder) {
    if (line.unconfirmed) {
        QList<int> lagging;
        for (const int slot : SlotsInUse()) {
            if (folder.unconfirmed().contains(slot)) {
                lagging << slot;
            }
        }
        return lagging;
    }
    return line.all ? SlotsInUse() : line.slotNumbers;
}

// The slots to send, read and checked. Those that cannot be read or sent are counted in
// `badSlots` and reported on the error output; with --all, a blank slot whose strokes do not
// matter is passed over.
std::vector<SlotContent> ReadRequestedSlots(const CommandLine& line, const AnsiString& appPath,
                                            const QList<int>& requested, CliSystem& system,
                                            int& badSlots) {
    std::vector<SlotContent> toSend;
    for (const int slot : requested) {
        SlotContent content = ReadSlotContent(appPath, slot);
        const bool wanted =
            !line.all || line.includeEmpty || !content.readable() || content.programmed();
        if (!wanted) {
            continue;
        }
        if (!content.sendable()) {
            ++badSlots;
            *system.err << CommandName(line.command) << ": slot " << slot << " cannot be "
                        << (content.readable() ? QStringLiteral("sent: ") + content.unsendable
                                               : QStringLiteral("read: ") + content.unreadable)
                        << '\n';
            continue;
        }
        toSend.push_back(std::move(content));
    }
    return toSend;
}

// Why the keypad cannot be programmed, and the exit status that says so.
int ReportSessionProblem(const KeypadSession& session, const CommandLine& line, CliSystem& system) {
    const QString name = CommandName(line.command);
    const QString hint = QStringLiteral("\n\"padprog-cli doctor\" checks the set-up.\n");
    switch (session.problem()) {
    case KeypadSessionProblem::NoKeypad:
        *system.err << name << ": no keypad found"
                    << (line.wait ? QStringLiteral(" within %1 s").arg(line.wait->count())
                                  : QString())
                    << " (a USB HID device ffff:0200, version 0x0101); is it plugged in?" << hint;
        return kExitNoKeypad;
    case KeypadSessionProblem::NoKeyboardInterface:
        *system.err << name << ": the keypad at "
                    << QString::fromStdString(session.keypad()->devicePath)
                    << " has no keyboard interface, so its acknowledgements cannot be read" << hint;
        return kExitNoKeypad;
    case KeypadSessionProblem::Refused:
        *system.err << name << ": " << KeypadProblemMessage(session.refusal()) << hint;
        return kExitNoPermission;
    case KeypadSessionProblem::NotOpened:
        *system.err << name << ": the keypad at "
                    << QString::fromStdString(session.keypad()->devicePath)
                    << " could not be opened"
                    << (session.openError() != 0
                            ? QStringLiteral(": ") +
                                  QString::fromLocal8Bit(std::strerror(session.openError()))
                            : QStringLiteral(" (is another program using it?)"))
                    << hint;
        return kExitFailure;
    case KeypadSessionProblem::None:
        break;
    }
    return kExitOk;
}

// Opens the keypad into `session`. With --wait, a keypad that is not there yet is waited for
// until the time is up, on the command's own clock of kTickMs ticks: the session's link looks
// again as the keypad window's does, on a plug (hotplug events) and at its search period, and a
// refusal that may yet be lifted (udev not finished with the node, or one right after a plug)
// is waited out the same way.
void OpenKeypad(KeypadSession& session, const CommandLine& line, CliSystem& system) {
    using std::chrono::milliseconds;
    constexpr milliseconds kTick{kTickMs};
    // Watched before the first look, so that no plug after it goes unnoticed.
    const std::unique_ptr<HotplugWatcher> watcher =
        line.wait ? system.openHotplug(system.roots, nullptr) : nullptr;
    if (watcher) {
        if (std::optional<UdevFinishedNodes> finished = watcher->udevFinishedAtStart()) {
            session.followUdev(std::move(*finished));
        }
    }
    const auto deadline = system.now() + line.wait.value_or(std::chrono::seconds(0));
    session.openNow();
    for (bool told = false;; told = true) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - system.now());
        if (!line.wait || !session.mayYetCome() || left <= milliseconds(0)) {
            return;
        }
        if (!told) {
            *system.out << "waiting up to " << line.wait->count()
                        << " s for the keypad to be plugged in\n";
            system.out->flush();
        }
        int ticks = session.ticksToSearch();
        const milliseconds pause = std::min(left, kTick * ticks);
        if (watcher) {
            const std::vector<HotplugEvent> events = watcher->waitForEvents(pause);
            session.take(events);
            if (!events.empty()) {
                ticks = 1; // a plug has the next tick search
            }
        } else {
            std::this_thread::sleep_for(pause);
        }
        session.ticksPassed(ticks);
    }
}

// The keypad has the macro `sent` now: recorded when the slot's files, read again under the
// slot folder's lock, still make the record that was sent, as another program may have saved
// the slot since it was read. False, said on the error output, when they do not or that cannot
// be recorded.
bool RecordConfirmed(const CommandLine& line, const AnsiString& appPath, const SlotContent& sent,
                     CliSystem& system) {
    const QString said =
        CommandName(line.command) + QStringLiteral(": slot %1 was programmed, but ").arg(sent.slot);
    try {
        const SlotFolderLock lock(appPath);
        const SlotContent now = ReadSlotContent(appPath, sent.slot);
        if (!now.sendable() || now.record != sent.record) {
            *system.err << said
                        << "its files were saved anew meanwhile, so the keypad does not have "
                           "what they hold now; \"padprog-cli program --unconfirmed\" sends it\n";
            return false;
        }
        ConfirmSlot(appPath, sent.slot);
        return true;
    } catch (const PlatformError& error) {
        *system.err << said << "that could not be recorded: " << error.message() << '\n';
        return false;
    }
}

} // namespace

int RunProgram(const CommandLine& line, CliSystem& system) {
    const QString workDir = WorkDirOf(line, system);
    const AnsiString appPath = AppPathOf(workDir);
    HeldSlotFolder folder(appPath);
    if (folder.failed()) {
        *system.err << CommandName(line.command) << ": " << folder.failure() << '\n';
        return folder.failureStatus();
    }
    int badSlots = 0;
    const std::vector<SlotContent> toSend =
        ReadRequestedSlots(line, appPath, RequestedSlots(line, folder), system, badSlots);
    folder.release(); // the keypad may take seconds: other programs may save meanwhile
    if (line.unconfirmed && toSend.empty() && badSlots == 0) {
        *system.out << "no slot waits for the keypad: it has every saved macro\n";
        return kExitOk;
    }
    if (badSlots > 0 && !line.keepGoing) {
        *system.err << CommandName(line.command) << ": nothing sent; " << badSlots << " slot(s) of "
                    << QDir(workDir).absolutePath()
                    << " cannot be read or sent (--keep-going sends the others)\n";
        return kExitBadSlotFiles;
    }

    SharedState state;
    KeypadSession session(state, system.roots, *system.io);
    OpenKeypad(session, line, system);
    if (session.problem() != KeypadSessionProblem::None) {
        return ReportSessionProblem(session, line, system);
    }
    const std::unique_ptr<InputReportSource> acknowledgements =
        KeyboardReports(*session.keyboard(), session.keyboardHandle());
    const auto now = [] { return TransferClock::now(); };

    int status = badSlots > 0 ? kExitBadSlotFiles : kExitOk;
    int programmed = 0;
    int failed = 0;
    for (const SlotContent& content : toSend) {
        state.Prog_Record = content.record;
        const SlotTransferOutcome outcome =
            TransferSlot(state, *system.io, *acknowledgements, system.ackTimeout, now);
        *system.out << SlotTitle(content) << ": " << OutcomeText(outcome, system.ackTimeout)
                    << '\n';
        system.out->flush();
        if (outcome.result == SlotTransferResult::Acknowledged) {
            ++programmed;
            if (!RecordConfirmed(line, appPath, content, system) && status == kExitOk) {
                status = kExitFailure;
            }
            continue;
        }
        ++failed;
        if (status == kExitOk) {
            status = kExitNoAcknowledgement;
        }
        if (!line.keepGoing) {
            break;
        }
    }
    const auto sent = static_cast<int>(toSend.size());
    *system.out << QStringLiteral("%1 of %2 slots programmed").arg(programmed).arg(sent);
    if (failed > 0) {
        *system.out << QStringLiteral(", %1 failed").arg(failed);
    }
    if (programmed + failed < sent) {
        *system.out << QStringLiteral(", %1 not tried").arg(sent - programmed - failed);
    }
    if (badSlots > 0) {
        *system.out << QStringLiteral(", %1 could not be read or sent").arg(badSlots);
    }
    *system.out << '\n';
    return status;
}
