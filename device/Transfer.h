#pragma once

#include "device/DeviceIo.h"
#include "device/HidRoots.h"
#include "device/HotplugWatcher.h"
#include "device/KeypadHandles.h"
#include "device/KeypadSearch.h"
#include "state/KeypadWindowLink.h"
#include "state/SharedState.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The programming transfer, driven by the keypad window's 300 ms timer: the keypad search
// until the keypad is found, the two output reports of a requested transfer, the keypad's
// acknowledgement keystrokes (A after the first report, B or A after the second) and the
// status bar text. Time is counted in ticks, never measured. Everything runs on the GUI
// thread and nothing here throws.

// Programming phases (Prog_Step).
inline constexpr std::uint8_t kPhaseIdle = 0;
inline constexpr std::uint8_t kPhaseFirstReport = 1;     // first report pending or awaiting A
inline constexpr std::uint8_t kPhaseSecondReportDue = 2; // first acknowledged, second due
inline constexpr std::uint8_t kPhaseSecondReport = 3;    // second report awaiting B (or A)
inline constexpr std::uint8_t kPhaseAcknowledged = 4;

// Status codes (Stat_No); 0 leaves the status bar untouched.
inline constexpr std::uint8_t kStatusSearching = 1;
inline constexpr std::uint8_t kStatusKeypadFound = 2;
inline constexpr std::uint8_t kStatusProgramming = 3;
inline constexpr std::uint8_t kStatusProgramOk = 4;
inline constexpr std::uint8_t kStatusNoKeypad = 6; // set by the program command without keypad
inline constexpr std::uint8_t kStatusProgramFailure = 7;

inline constexpr unsigned kTickMs = 300;               // period of the keypad window's timer
inline constexpr std::uint8_t kSearchPeriodTicks = 16; // also the delay after a refused command
inline constexpr std::uint8_t kAckTimeoutTicks = 10;

// Key codes of the acknowledgement keystrokes (also Qt::Key_A and Qt::Key_B).
inline constexpr int kAckKeyA = 0x41;
inline constexpr int kAckKeyB = 0x42;

// The output report (Out_Len bytes) the current phase writes: the record's first window while
// the first report is pending or awaiting A, its second window while the second is due, zeros
// in any other phase.
std::vector<std::uint8_t> ReportOfPhase(const SharedState& state);

// The status bar text of a status code; nullopt for 0 and codes without text.
std::optional<QString> StatusText(std::uint8_t Stat_No);

// What a tick does to the keypad window. The window outlives the call.
class TransferWindow {
public:
    virtual ~TransferWindow() = default;
    virtual void showStatusAsSimplePanel() = 0;              // StatusBar to simple-panel mode
    virtual void setStatusText(const QString& text) = 0;     // StatusBar's simple text
    virtual void clearAcknowledgementBox() = 0;              // empty Memo1
    virtual bool acknowledgementBoxReceivesKeys() const = 0; // Memo1 has the keyboard now
    // Tells the user why the keypad cannot be used: its node may not be opened (and how to
    // get access), or a report could not be written to it. Called as the last step of a tick
    // or of the program command's search, so the window may show it modally.
    virtual void showKeypadProblem(const QString& message) = 0;
    // The keypad acknowledged the macro of `slot` (the tick showing "Program OK"), so it no
    // longer lags behind that slot's files. Called as the last step of a tick.
    virtual void keypadConfirmed(std::uint8_t /*slot*/) {}
    // Tells the user that a transfer ended before its first report was sent, because Memo1
    // never got the keyboard: the macro is saved, but the keypad has nothing of it. Called as
    // the last step of a tick, like showKeypadProblem.
    virtual void showNothingSent(const QString& message) = 0;
};

// The keypad as the keypad window's timer reaches it, held by the window for the run: where
// it is searched, the owner of its handles (with the device access), and what the user was
// told about access to it.
struct KeypadLink {
    HidRoots roots;
    KeypadHandles handles;
    // The refused node the user was last told about; a search that meets no refusal clears
    // it, so the same problem is told again after it went away and came back.
    std::optional<RefusedNode> toldRefusal;
    // The next search was started by a node that appeared: a refusal it meets may only mean
    // that udev has not yet given the user access, so it is retried once, on the tick after,
    // before the user is told.
    bool searchAfterPlug = false;
    // An unplug ended a transfer: "Program falure" stays on screen until a search finds the
    // keypad again or the program command searches, instead of giving way to the search text
    // on the next tick, before the user may have read it.
    bool holdFailure = false;
    // A report write that failed with an error that does not tell whether the keypad went.
    struct FailedWrite {
        std::string devicePath;
        int error = 0;
    };
    std::optional<FailedWrite> failedWrite{};
    // Where the events are udev's: the nodes udev has finished with, kept up to date by
    // HotplugEventArrived. A refusal on any other node is neither told nor retried, since udev
    // may still be giving the user access: the keypad is let go of, and that node's processed
    // event starts the search again. nullopt: every refusal counts.
    std::optional<UdevFinishedNodes> udevFinished{};
};

// One tick of the keypad window's timer, in this order: the keyboard-layout request is
// consumed (there is no layout to re-arm on Linux, so nothing else happens); the search
// countdown runs a keypad search below `roots` when it reaches 0 and the keypad is not yet
// found (a count already at 0, as a time-out leaves it, starts the period afresh instead of
// wrapping to 255 ticks), and its text replaces the status unless a failure is held
// (KeypadLink::holdFailure); a successful write of the previous tick shows "Programming..."; the
// second report is written once the first is acknowledged; an acknowledged transfer shows "Program
// OK" and empties Memo1; the status text is shown; a requested report is written; and the
// acknowledgement time-out ends an unanswered transfer after kAckTimeoutTicks ticks with
// "Program falure" on the following tick. A report is written only while Memo1 receives keys:
// the keypad answers at once, and a window shown a moment ago may not have the keyboard yet
// (window systems activate it asynchronously), so a due report waits for it, within the same
// time-out. Reports are written through the link's device access on Write_Handle; a write
// that fails or transfers fewer bytes than the report counts as failed, and the window tells
// the user the node and the error (WriteProblemMessage: a keypad that is there, but could not
// be written or opened for writing). A write that fails with an error also releases the
// keypad's handles and clears Dev_Found and Out_Len, so that the search resumes and finds the
// same or a replugged keypad again; when the error says that the keypad is gone (unplugged),
// or its node is, the transfer ends at once as KeypadNodeGone says, without a message. An
// error that does not say (USB reports an unplug as a protocol error at first) is judged on the
// next tick: the node gone then is an unplug, else the user is told. A search
// that finds the keypad's node refused for want of permission has the window tell the user,
// once for each new refusal (a search after a plug event first retries once; under udev's events
// a node udev has not finished with is not refused yet, see KeypadLink::udevFinished). A time-out
// that comes while the first report still waits for Memo1 has the window tell the user that nothing
// was sent (NothingSentMessage); the status text is "Program falure" all the same.
void TransferTick(SharedState& state, KeypadLink& link, TransferWindow& window);

// What the user is told when the transfer of `slot` (the slot of the record sent, which Key_No
// need not be by then) timed out before its first report was sent: the macro is saved but not
// on the keypad, nothing was sent, why, and what to do.
QString NothingSentMessage(std::uint8_t slot);

// A hotplug event, between ticks. It is taken into the link's udevFinished, if any. A hidraw node
// that appeared while no keypad is held starts a search on the next tick; so does a change of the
// held keypad's node while it could not be opened for writing (its access may have been granted).
// The held keypad's node gone is KeypadNodeGone; other nodes' removals change nothing.
void HotplugEventArrived(SharedState& state, KeypadLink& link, TransferWindow& window,
                         const HotplugEvent& event);

// The held keypad is gone (its node removed, or a write said so): its handles are released,
// Dev_Found is cleared and the status bar shows at once what that means. A transfer that the
// keypad has acknowledged (its last answer came) is complete all the same: the next tick shows
// "Program OK" and confirms the slot. A transfer under way ends at once with "Program falure"
// (nothing more is written, no acknowledgement counts), which stays until the keypad is found
// again or the program command searches (KeypadLink::holdFailure); the next tick searches.
// Otherwise the search text is shown now and the search period starts afresh.
void KeypadNodeGone(SharedState& state, KeypadLink& link, TransferWindow& window);

// The program command's search, before it gives up for want of a keypad: with Dev_Found 0,
// one search runs at once (as the tick's does), so that a keypad plugged in a moment ago is
// programmed by the first press. Found when Dev_Found is (now) 1. Unusable when a keypad's
// node was refused for want of permission: the user is told so, whether or not a search told
// it before, since the command then does nothing else. Missing otherwise, and for a refusal on a
// node that udev has not finished with (KeypadLink::udevFinished).
KeypadPresence SearchBeforeProgram(SharedState& state, KeypadLink& link, TransferWindow& window);

// The program command's request, once Prog_Record holds the record: the next tick writes the
// first report, and the acknowledgement wait starts afresh, so that a command given right
// after a failed transfer gets its whole time.
void RequestTransfer(SharedState& state);

// A key-down in Memo1 with `keyCode`, whatever the modifiers. An acknowledgement counts only
// while a written report waits for it: A advances the first or the second report's phase,
// B completes the second; every other key, and A or B at any other time, is ignored.
void AcknowledgementKeyDown(SharedState& state, int keyCode);
