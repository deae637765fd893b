#include "device/KeypadLink.h"

#include "device/AccessNotice.h"
#include "device/ProgRecord.h"

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

KeypadLink::KeypadLink(SharedState& state, HidRoots roots, DeviceIo& io, TransferWindow& window)
    : m_state(state), m_roots(std::move(roots)), m_handles(state, io), m_window(window) {}

void KeypadLink::followUdev(UdevFinishedNodes atStart) {
    m_udevFinished = std::move(atStart);
}

void KeypadLink::tick() {
    SharedState& state = m_state;
    std::optional<KeypadProblem> problem; // told at the end of the tick

    // Keyboard-layout step: the keypad's acknowledgements arrive as ordinary key events.
    if (state.Layout_Req != 0) {
        state.Layout_Req = 0;
        m_window.reactivateKeyboardLayout();
    }

    // A write that failed on the last tick, judged at the end of this one.
    const std::optional<FailedWrite> failedBefore = std::exchange(m_failedWrite, std::nullopt);

    // An 8-bit count. After a time-out it is 0: it starts the period afresh, where counting
    // down from 0 would wrap to 255 and put the next search off by 77 s.
    if (state.Scan_Count == 0) {
        state.Scan_Count = kSearchPeriodTicks;
    }
    --state.Scan_Count;
    if (state.Scan_Count == 0) {
        state.Scan_Count = kSearchPeriodTicks;
        if (state.Dev_Found == 0) {
            const std::optional<RefusedNode> refused = searchNow();
            if (refused && std::exchange(m_searchAfterPlug, false)) {
                m_handles.release();
                m_unsettledRefusal = refused;
                state.Scan_Count = 1;
            } else {
                m_searchAfterPlug = false;
                problem = newAccessProblem(refused);
            }
            if (state.Dev_Found != 0) {
                state.Stat_No = kStatusKeypadFound;
                m_holdFailure = false;
            } else if (!m_holdFailure) {
                state.Stat_No = kStatusSearching;
            }
        }
    }

    if (state.Write_OK != 0) {
        state.Stat_No = kStatusProgramming;
        state.Write_OK = 0;
    }
    // The keypad types its answer at once: a report waits until the answer can be taken.
    const bool answerCanArrive = m_window.acknowledgementBoxReceivesKeys();
    if (state.Prog_Step == kPhaseSecondReportDue && answerCanArrive && writeReport(problem)) {
        state.Prog_Step = kPhaseSecondReport;
    }
    std::optional<std::uint8_t> confirmedSlot;
    if (state.Prog_Step == kPhaseAcknowledged) {
        confirmedSlot = state.Prog_Record[kRecordSlotOffset];
        state.Stat_No = kStatusProgramOk;
        state.Prog_Step = kPhaseIdle;
        m_window.clearAcknowledgementBox();
    }
    if (const std::optional<QString> text = StatusText(state.Stat_No)) {
        m_window.setStatusText(*text);
    }
    if (state.Send_Req != 0 && answerCanArrive) {
        writeReport(problem);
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
        if (DeviceNodeExists(failedBefore->devicePath)) {
            problem = KeypadProblem{.kind = KeypadProblemKind::WriteFailed,
                                    .devicePath = failedBefore->devicePath,
                                    .error = failedBefore->error};
        } else {
            showKeypadGone();
        }
    }
    if (confirmedSlot) {
        m_window.keypadConfirmed(*confirmedSlot);
    }
    if (problem) {
        m_window.showKeypadProblem(*problem);
    }
    if (nothingSent) {
        // The slot that was sent: clicking a key to give the window the keyboard changes Key_No.
        m_window.showNothingSent(state.Prog_Record[kRecordSlotOffset]);
    }
}

void KeypadLink::hotplugEvent(const HotplugEvent& event) {
    if (m_udevFinished) {
        m_udevFinished->take(event);
    }
    const bool heldNode = isOfHeldKeypad(event);
    switch (event.kind) {
    case HotplugEvent::Kind::Removed:
        if (heldNode) {
            keypadGone();
        }
        return;
    case HotplugEvent::Kind::Changed:
        if (heldNode && m_state.Write_Handle == kNoHandle) {
            m_handles.release();
        }
        [[fallthrough]];
    case HotplugEvent::Kind::Added:
        if (m_state.Dev_Found == 0) {
            m_state.Scan_Count = 1;
            m_searchAfterPlug = true;
        }
        return;
    }
}

KeypadPresence KeypadLink::searchBeforeProgram() {
    SharedState& state = m_state;
    if (state.Dev_Found != 0) {
        return KeypadPresence::Found;
    }
    const std::optional<RefusedNode> refused = searchNow();
    state.Stat_No = state.Dev_Found != 0 ? kStatusKeypadFound : kStatusSearching;
    m_searchAfterPlug = false;
    m_holdFailure = false; // the user has pressed Program
    if (refused && state.Dev_Found == 0) {
        m_toldRefusal = refused;
        m_window.showKeypadProblem(RefusalProblem(*refused));
        return KeypadPresence::Unusable;
    }
    if (const std::optional<KeypadProblem> problem = newAccessProblem(refused)) {
        m_window.showKeypadProblem(*problem);
    }
    return state.Dev_Found != 0 ? KeypadPresence::Found : KeypadPresence::Missing;
}

void KeypadLink::refuseProgram() {
    m_state.Scan_Count = kSearchPeriodTicks;
    m_state.Stat_No = kStatusNoKeypad;
}

void KeypadLink::requestTransfer() {
    m_state.Layout_Req = 1;
    m_state.Send_Req = 1;
    m_state.Prog_Step = kPhaseFirstReport;
    m_state.Ack_Wait = 0;
}

void KeypadLink::acknowledgementKeyDown(int keyCode) {
    m_state.Prog_Step = PhaseAfterKeyDown(m_state, keyCode);
}

void KeypadLink::release() {
    m_handles.release();
}

// Writes the report of the current phase; false when that showed the keypad gone, which ended
// the transfer. A keypad that is there but took no report has `problem` say why.
bool KeypadLink::writeReport(std::optional<KeypadProblem>& problem) {
    SharedState& state = m_state;
    if (state.Out_Len != 0) {
        const std::vector<std::uint8_t> report = ReportOfPhase(state);
        state.Write_OK = 0;
        errno = 0;
        const std::int64_t written = m_handles.io().write(state.Write_Handle, report);
        const int error = errno;
        state.Write_OK = written == static_cast<std::int64_t>(report.size()) ? 1 : 0;
        if (written < 0) {
            if (MeansDeviceGone(error) || !DeviceNodeExists(m_handles.devicePath())) {
                keypadGone();
                return false;
            }
            if (state.Write_Handle == kNoHandle) {
                problem = ReadWriteOpenProblem(m_handles.devicePath(), m_handles.writeOpenError());
            } else {
                // A keypad on its way out may first fail a write with an error that says
                // nothing (USB: a protocol error): the next tick tells which it was.
                m_failedWrite = FailedWrite{m_handles.devicePath(), error};
            }
            // The keypad cannot be written now: let the search find it again, so that a keypad
            // that may be written by then is opened afresh.
            m_handles.release();
        } else if (state.Write_OK == 0) {
            problem = KeypadProblem{.kind = KeypadProblemKind::ShortWrite,
                                    .devicePath = m_handles.devicePath(),
                                    .written = written,
                                    .reportBytes = report.size()};
        }
    }
    state.Send_Req = 0;
    return true;
}

// One search for the keypad, which Dev_Found then tells; the refusal it met, unless udev has
// not finished with that node yet: then nothing is refused yet, the keypad is let go of, and
// the node's processed event starts the next search.
std::optional<RefusedNode> KeypadLink::searchNow() {
    m_window.showStatusAsSimplePanel();
    std::optional<RefusedNode> refused;
    m_state.Dev_Found = SearchKeypad(m_handles, m_roots, &refused);
    m_unsettledRefusal.reset();
    if (refused && m_udevFinished && !m_udevFinished->finishedWith(refused->devpath)) {
        m_handles.release();
        m_unsettledRefusal = refused;
        return std::nullopt;
    }
    return refused;
}

// The refusal a search met, if the user has not been told about it yet.
std::optional<KeypadProblem>
KeypadLink::newAccessProblem(const std::optional<RefusedNode>& refused) {
    if (refused == m_toldRefusal) {
        return std::nullopt;
    }
    m_toldRefusal = refused;
    return refused ? std::optional(RefusalProblem(*refused)) : std::nullopt;
}

// The held keypad is gone (its node removed, or a write said so).
void KeypadLink::keypadGone() {
    m_handles.release();
    showKeypadGone();
}

// The status of a keypad that went: see hotplugEvent.
void KeypadLink::showKeypadGone() {
    SharedState& state = m_state;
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
        m_holdFailure = true;
    } else {
        state.Stat_No = kStatusSearching;
        state.Scan_Count = kSearchPeriodTicks;
    }
    m_window.showStatusAsSimplePanel();
    m_window.setStatusText(*StatusText(state.Stat_No));
}

// Whether `event` is of the keypad held: by its devpath where both are known, since an event
// that comes late may be of the node that had the held node's name before it.
bool KeypadLink::isOfHeldKeypad(const HotplugEvent& event) const {
    if (m_state.Dev_Found == 0) {
        return false;
    }
    if (!event.devpath.empty() && !m_handles.devpath().empty()) {
        return event.devpath == m_handles.devpath();
    }
    return std::filesystem::path(m_handles.devicePath()).filename() == event.node;
}
