#include "device/Transfer.h"

#include "device/AccessNotice.h"
#include "device/ProgRecord.h"
#include "platform/Utf8View.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct StatusEntry {
    std::uint8_t code;
    std::string_view text;
};

// The misspellings ("Keyboar", "falure") are deliberate: these are the program's own words,
// which its users know and look up. Do not correct them.
constexpr std::array kStatusTexts{
    StatusEntry{kStatusSearching, "USB Device detect..."},
    StatusEntry{kStatusKeypadFound, "USB Keyboard Device get"},
    StatusEntry{kStatusProgramming, "Programming..."},
    StatusEntry{kStatusProgramOk, "Program OK"},
    StatusEntry{kStatusNoKeypad, "USB Keyboar remove or USB not get device"},
    StatusEntry{kStatusProgramFailure, "Program falure"},
};

bool NodeExists(const std::string& path) {
    std::error_code unknown;
    return std::filesystem::exists(path, unknown);
}

// The status of a keypad that went. A transfer it has acknowledged is complete: the next tick
// shows "Program OK" and confirms the slot as usual, and the search follows a period later. One
// under way ends at once with "Program falure", held on screen (KeypadLink::holdFailure), and
// the next tick searches. Otherwise the search text is shown now.
void ShowKeypadGone(SharedState& state, KeypadLink& link, TransferWindow& window) {
    if (state.Prog_Step == kPhaseAcknowledged) {
        state.Scan_Count = kSearchPeriodTicks;
        return;
    }
    const bool transferring = state.Prog_Step != kPhaseIdle || state.Send_Req != 0;
    if (transferring) {
        state.Prog_Step = kPhaseIdle;
        state.Send_Req = 0;
        state.Write_OK = 0;
        state.Ack_Wait = 0;
        state.Stat_No = kStatusProgramFailure;
        state.Scan_Count = 1;
        link.holdFailure = true;
    } else {
        state.Stat_No = kStatusSearching;
        state.Scan_Count = kSearchPeriodTicks;
    }
    window.showStatusAsSimplePanel();
    window.setStatusText(*StatusText(state.Stat_No));
}

// Write errors of a device that is no longer there: hidraw's for a node whose device went,
// USB's for a device cut off during the write.
bool MeansGone(int error) {
    return error == ENODEV || error == ENXIO || error == ESHUTDOWN;
}

// Writes the report of the current phase; false when that showed the keypad gone, which ended
// the transfer. A keypad that is there but took no report has `problem` say why.
bool WriteReport(SharedState& state, KeypadLink& link, TransferWindow& window,
                 std::optional<QString>& problem) {
    if (state.Out_Len != 0) {
        const std::vector<std::uint8_t> report = ReportOfPhase(state);
        state.Write_OK = 0;
        errno = 0;
        const std::int64_t written = link.handles.io().write(state.Write_Handle, report);
        const int error = errno;
        state.Write_OK = written == static_cast<std::int64_t>(report.size()) ? 1 : 0;
        KeypadHandles& keypad = link.handles;
        if (written < 0) {
            if (MeansGone(error) || !NodeExists(keypad.devicePath())) {
                KeypadNodeGone(state, link, window);
                return false;
            }
            if (state.Write_Handle == kNoHandle) {
                problem = WriteProblemMessage(keypad.devicePath(), keypad.writeOpenError(), true);
            } else {
                // A keypad on its way out may first fail a write with an error that says
                // nothing (USB: a protocol error): the next tick tells which it was.
                link.failedWrite = KeypadLink::FailedWrite{keypad.devicePath(), error};
            }
            // The keypad cannot be written now: let the search find it again, so that a keypad
            // that may be written by then is opened afresh.
            keypad.release();
        } else if (state.Write_OK == 0) {
            problem = ShortWriteMessage(keypad.devicePath(), written, report.size());
        }
    }
    state.Send_Req = 0;
    return true;
}

// Whether `event` is of the keypad held: by its devpath where both are known, since an event
// that comes late may be of the node that had the held node's name before it.
bool IsOfHeldKeypad(const SharedState& state, const KeypadHandles& keypad,
                    const HotplugEvent& event) {
    if (state.Dev_Found == 0) {
        return false;
    }
    if (!event.devpath.empty() && !keypad.devpath().empty()) {
        return event.devpath == keypad.devpath();
    }
    return std::filesystem::path(keypad.devicePath()).filename() == event.node;
}

// The refusal a search met, unless udev has not finished with that node yet: then nothing is
// refused yet, the keypad is let go of, and the node's processed event starts the next search.
std::optional<RefusedNode> SettledRefusal(KeypadLink& link,
                                          const std::optional<RefusedNode>& refused) {
    if (refused && link.udevFinished && !link.udevFinished->finishedWith(refused->devpath)) {
        link.handles.release();
        return std::nullopt;
    }
    return refused;
}

// The message for the refusal a search met, if the user has not been told about it yet.
std::optional<QString> NewAccessProblem(KeypadLink& link,
                                        const std::optional<RefusedNode>& refused) {
    if (refused == link.toldRefusal) {
        return std::nullopt;
    }
    link.toldRefusal = refused;
    return refused ? std::optional(AccessProblemMessage(*refused)) : std::nullopt;
}

} // namespace

std::vector<std::uint8_t> ReportOfPhase(const SharedState& state) {
    switch (state.Prog_Step) {
    case kPhaseFirstReport:
        return BuildOutputReport(state.Prog_Record, ReportWindow::First, state.Out_Len);
    case kPhaseSecondReportDue:
        return BuildOutputReport(state.Prog_Record, ReportWindow::Second, state.Out_Len);
    default:
        return std::vector<std::uint8_t>(state.Out_Len, 0);
    }
}

std::optional<QString> StatusText(std::uint8_t Stat_No) {
    for (const StatusEntry& entry : kStatusTexts) {
        if (entry.code == Stat_No) {
            return fromUtf8View(entry.text);
        }
    }
    return std::nullopt;
}

void TransferTick(SharedState& state, KeypadLink& link, TransferWindow& window) {
    std::optional<QString> problem; // told at the end of the tick

    // Keyboard-layout step. The keypad's acknowledgements arrive as ordinary key events, and
    // X11 and Wayland leave the layout to the session, not to one program: there is no layout
    // to re-activate, so the request is only consumed.
    state.Layout_Req = 0;

    // A write that failed on the last tick, judged at the end of this one.
    const std::optional<KeypadLink::FailedWrite> failedBefore =
        std::exchange(link.failedWrite, std::nullopt);

    // An 8-bit count. After a time-out it is 0: it starts the period afresh, where counting
    // down from 0 would wrap to 255 and put the next search off by 77 s.
    if (state.Scan_Count == 0) {
        state.Scan_Count = kSearchPeriodTicks;
    }
    --state.Scan_Count;
    if (state.Scan_Count == 0) {
        state.Scan_Count = kSearchPeriodTicks;
        if (state.Dev_Found == 0) {
            window.showStatusAsSimplePanel();
            std::optional<RefusedNode> met;
            state.Dev_Found = SearchKeypad(link.handles, link.roots, &met);
            const std::optional<RefusedNode> refused = SettledRefusal(link, met);
            if (refused && std::exchange(link.searchAfterPlug, false)) {
                link.handles.release();
                state.Scan_Count = 1;
            } else {
                link.searchAfterPlug = false;
                problem = NewAccessProblem(link, refused);
            }
            if (state.Dev_Found != 0) {
                state.Stat_No = kStatusKeypadFound;
                link.holdFailure = false;
            } else if (!link.holdFailure) {
                state.Stat_No = kStatusSearching;
            }
        }
    }

    if (state.Write_OK != 0) {
        state.Stat_No = kStatusProgramming;
        state.Write_OK = 0;
    }
    // The keypad types its answer at once: a report waits until the answer can be taken.
    const bool answerCanArrive = window.acknowledgementBoxReceivesKeys();
    if (state.Prog_Step == kPhaseSecondReportDue && answerCanArrive &&
        WriteReport(state, link, window, problem)) {
        state.Prog_Step = kPhaseSecondReport;
    }
    std::optional<std::uint8_t> confirmedSlot;
    if (state.Prog_Step == kPhaseAcknowledged) {
        confirmedSlot = state.Prog_Record[kRecordSlotOffset];
        state.Stat_No = kStatusProgramOk;
        state.Prog_Step = kPhaseIdle;
        window.clearAcknowledgementBox();
    }
    if (const std::optional<QString> text = StatusText(state.Stat_No)) {
        window.setStatusText(*text);
    }
    if (state.Send_Req != 0 && answerCanArrive) {
        WriteReport(state, link, window, problem);
    }

    state.Ack_Wait = state.Prog_Step != kPhaseIdle ? state.Ack_Wait + 1 : 0;
    bool nothingSent = false;
    if (state.Ack_Wait >= kAckTimeoutTicks) {
        nothingSent = state.Send_Req != 0;
        state.Scan_Count = 0;
        state.Prog_Step = kPhaseIdle;
        state.Send_Req = 0; // a report still waiting for Memo1 is not sent after the failure
        state.Stat_No = kStatusProgramFailure;
        state.Ack_Wait = 0;
    }

    if (failedBefore) {
        // The keypad went (its status shown now, the search text on the next tick), or it is
        // there and the user is told.
        if (NodeExists(failedBefore->devicePath)) {
            problem = WriteProblemMessage(failedBefore->devicePath, failedBefore->error, false);
        } else {
            ShowKeypadGone(state, link, window);
        }
    }
    if (confirmedSlot) {
        window.keypadConfirmed(*confirmedSlot);
    }
    if (problem) {
        window.showKeypadProblem(*problem);
    }
    if (nothingSent) {
        // The slot that was sent: clicking a key to give the window the keyboard changes Key_No.
        window.showNothingSent(NothingSentMessage(state.Prog_Record[kRecordSlotOffset]));
    }
}

QString NothingSentMessage(std::uint8_t slot) {
    return QStringLiteral(
               "The macro of key slot %1 is saved, but it is not on the keypad yet: nothing was "
               "sent to the keypad.\n\n"
               "The keypad answers each part of a macro by typing into padprog's keypad window, "
               "so padprog sends nothing until that window has the keyboard, and the desktop did "
               "not give it the keyboard in time.\n\n"
               "Click the keypad window, click the key and press Program again.")
        .arg(slot);
}

void HotplugEventArrived(SharedState& state, KeypadLink& link, TransferWindow& window,
                         const HotplugEvent& event) {
    if (link.udevFinished) {
        link.udevFinished->take(event);
    }
    const bool heldNode = IsOfHeldKeypad(state, link.handles, event);
    switch (event.kind) {
    case HotplugEvent::Kind::Removed:
        if (heldNode) {
            KeypadNodeGone(state, link, window);
        }
        return;
    case HotplugEvent::Kind::Changed:
        if (heldNode && state.Write_Handle == kNoHandle) {
            link.handles.release();
        }
        [[fallthrough]];
    case HotplugEvent::Kind::Added:
        if (state.Dev_Found == 0) {
            state.Scan_Count = 1;
            link.searchAfterPlug = true;
        }
        return;
    }
}

void KeypadNodeGone(SharedState& state, KeypadLink& link, TransferWindow& window) {
    link.handles.release();
    ShowKeypadGone(state, link, window);
}

KeypadPresence SearchBeforeProgram(SharedState& state, KeypadLink& link, TransferWindow& window) {
    if (state.Dev_Found != 0) {
        return KeypadPresence::Found;
    }
    window.showStatusAsSimplePanel();
    std::optional<RefusedNode> met;
    state.Dev_Found = SearchKeypad(link.handles, link.roots, &met);
    const std::optional<RefusedNode> refused = SettledRefusal(link, met);
    state.Stat_No = state.Dev_Found != 0 ? kStatusKeypadFound : kStatusSearching;
    link.searchAfterPlug = false;
    link.holdFailure = false; // the user has pressed Program
    if (refused && state.Dev_Found == 0) {
        link.toldRefusal = refused;
        window.showKeypadProblem(AccessProblemMessage(*refused));
        return KeypadPresence::Unusable;
    }
    if (const std::optional<QString> problem = NewAccessProblem(link, refused)) {
        window.showKeypadProblem(*problem);
    }
    return state.Dev_Found != 0 ? KeypadPresence::Found : KeypadPresence::Missing;
}

void RequestTransfer(SharedState& state) {
    state.Send_Req = 1;
    state.Prog_Step = kPhaseFirstReport;
    state.Ack_Wait = 0;
}

void AcknowledgementKeyDown(SharedState& state, int keyCode) {
    // A report requested but not yet written is waiting for no acknowledgement.
    const bool reportWritten = state.Send_Req == 0;
    if (keyCode == kAckKeyA && reportWritten &&
        (state.Prog_Step == kPhaseFirstReport || state.Prog_Step == kPhaseSecondReport)) {
        ++state.Prog_Step;
    } else if (keyCode == kAckKeyB && reportWritten && state.Prog_Step == kPhaseSecondReport) {
        state.Prog_Step = kPhaseAcknowledged;
    }
}
