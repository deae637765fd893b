#pragma once

#include "device/DeviceIo.h"
#include "device/HidRoots.h"
#include "device/HotplugWatcher.h"
#include "device/KeypadHandles.h"
#include "device/KeypadSearch.h"
#include "device/Transfer.h"
#include "state/KeypadWindowLink.h"
#include "state/SharedState.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

// The keypad's link: the one owner of everything between padprog and the keypad. It holds the
// search schedule, the keypad's handles, the hotplug events, what the user was told about a
// refused node and when a refusal is retried, and the steps of the programming transfer, and
// it is the only code that changes them. Its state is the shared state's (Dev_Found,
// Scan_Count, Stat_No, Prog_Step, Send_Req, Write_OK, Ack_Wait, Layout_Req, Hid_Handle,
// Write_Handle, Out_Len), so both windows see the same values; what only the link needs is
// its own.
//
// Its front end drives it: the keypad window from its 300 ms timer, its hotplug watch and the
// key-downs of Memo1; the command-line tool from its own loop, with the key presses read from
// the keypad's keyboard node. Time is counted in ticks, never measured. What the user is to
// see is reported to the front end's TransferWindow. The operating system is reached only
// through the device access and the hotplug events handed in. Nothing here throws. Not
// copyable: the shared state names one link's handles.
class KeypadLink {
public:
    // Searches below `roots`, reaches the keypad through `io` and reports to `window`. `state`,
    // `io` and `window` outlive the link; the window is not used before the first call.
    KeypadLink(SharedState& state, HidRoots roots, DeviceIo& io, TransferWindow& window);
    KeypadLink(const KeypadLink&) = delete;
    KeypadLink& operator=(const KeypadLink&) = delete;

    // The events are udev's, which had finished with the nodes of `atStart` as the watch began
    // (HotplugWatcher::udevFinishedAtStart). A refusal on a node that udev has not finished
    // with is then neither told nor retried, since udev may still be giving the user access:
    // the keypad is let go of, and that node's processed event starts the search again.
    // Without this call every refusal counts.
    void followUdev(UdevFinishedNodes atStart);

    // One tick of the front end's clock, in this order: the keyboard-layout request is
    // consumed (there is no layout to re-arm on Linux, so nothing else happens); the search
    // countdown runs a keypad search when it reaches 0 and the keypad is not yet found (a count
    // already at 0, as a time-out leaves it, starts the period afresh instead of wrapping to
    // 255 ticks), and its text replaces the status unless an unplug's failure is held; a
    // successful write of the previous tick shows "Programming..."; the second report is
    // written once the first is acknowledged; an acknowledged transfer shows "Program OK",
    // empties the acknowledgement box and confirms the slot; the status text is shown; a
    // requested report is written; and the acknowledgement time-out ends an unanswered
    // transfer after kAckTimeoutTicks ticks with "Program falure" on the following tick.
    //
    // A report is written only while the acknowledgement box receives keys: the keypad answers
    // at once, and a window shown a moment ago may not have the keyboard yet (window systems
    // activate it asynchronously), so a due report waits for it, within the same time-out. A
    // write that fails or transfers fewer bytes than the report counts as failed, and the user
    // is told the node and the error (KeypadProblem). A write that fails with an error
    // also lets go of the keypad, so that the search finds the same or a replugged keypad
    // again; when the error says that the keypad is gone, or its node is, the transfer ends at
    // once as an unplug does, without a message. An error that does not say (USB reports an
    // unplug as a protocol error at first) is judged on the next tick: the node gone then is an
    // unplug, else the user is told. A search that finds the keypad's node refused for want of
    // permission tells the user once for each new refusal (a search after a plug event first
    // retries once, on the next tick). A time-out that comes while the first report still
    // waits for the acknowledgement box tells the user that nothing was sent
    // (showNothingSent, with the slot of the record); the status is "Program falure" all
    // the same.
    void tick();

    // A hotplug event, between ticks. A hidraw node that appeared while no keypad is held
    // starts a search on the next tick; so does a change of the held keypad's node while it
    // could not be opened for writing (its access may have been granted). The held keypad's
    // node gone is an unplug (below); other nodes' removals change nothing.
    //
    // An unplug lets go of the keypad and shows at once what it means. A transfer that the
    // keypad has acknowledged (its last answer came) is complete all the same: the next tick
    // shows "Program OK" and confirms the slot. A transfer under way ends at once with
    // "Program falure" (nothing more is written, no acknowledgement counts), which stays until
    // the keypad is found again or the program command searches; the next tick searches.
    // Otherwise the search text is shown now and the search period starts afresh.
    void hotplugEvent(const HotplugEvent& event);

    // The program command's search, before it gives up for want of a keypad: with Dev_Found 0,
    // one search runs at once (as the tick's does), so that a keypad plugged in a moment ago
    // is programmed by the first press. Found when Dev_Found is (now) 1. Unusable when a
    // keypad's node was refused for want of permission: the user is told so, whether or not a
    // search told it before, since the command then does nothing else. Missing otherwise, and
    // for a refusal on a node that udev has not finished with.
    KeypadPresence searchBeforeProgram();

    // The program command refused for want of a keypad: "USB Keyboar remove or USB not get
    // device" is shown from the next tick until the next search, kSearchPeriodTicks later.
    void refuseProgram();

    // The program command's request, once Prog_Record holds the record: the next tick
    // re-activates the keyboard layout and writes the first report, and the acknowledgement
    // wait starts afresh, so that a command given right after a failed transfer gets its whole
    // time.
    void requestTransfer();

    // A key-down in the acknowledgement box with `keyCode` (kAckKeyA, kAckKeyB or any other),
    // whatever the modifiers: the phase moves on as PhaseAfterKeyDown says.
    void acknowledgementKeyDown(int keyCode);

    // The refusal the last search met and did not tell, since it may yet be lifted without the
    // user: on a node udev has not finished with, or right after a plug, to be retried on the
    // next tick. nullopt when the last search met none, or told it.
    const std::optional<RefusedNode>& unsettledRefusal() const { return m_unsettledRefusal; }
    // errno of the read-write open that failed for the keypad held; 0 when Write_Handle is open
    // or no keypad is held.
    int writeOpenError() const { return m_handles.writeOpenError(); }

    // Lets go of the keypad (the window closing, the tool ending): both handles are closed and
    // Dev_Found and Out_Len cleared. Nothing is reported.
    void release();

private:
    // A report write that failed with an error that does not tell whether the keypad went.
    struct FailedWrite {
        std::string devicePath;
        int error = 0;
    };

    bool writeReport(std::optional<KeypadProblem>& problem);
    std::optional<RefusedNode> searchNow();
    void keypadGone();
    void showKeypadGone();
    bool isOfHeldKeypad(const HotplugEvent& event) const;
    std::optional<KeypadProblem> newAccessProblem(const std::optional<RefusedNode>& refused);

    SharedState& m_state;
    HidRoots m_roots;
    KeypadHandles m_handles;
    TransferWindow& m_window;
    // The refused node the user was last told about; a search that meets no refusal clears
    // it, so the same problem is told again after it went away and came back.
    std::optional<RefusedNode> m_toldRefusal;
    // The next search was started by a node that appeared: a refusal it meets may only mean
    // that udev has not yet given the user access, so it is retried once, on the tick after,
    // before the user is told.
    bool m_searchAfterPlug = false;
    // An unplug ended a transfer: "Program falure" stays on screen until a search finds the
    // keypad again or the program command searches, instead of giving way to the search text
    // on the next tick, before the user may have read it.
    bool m_holdFailure = false;
    std::optional<FailedWrite> m_failedWrite;
    std::optional<RefusedNode> m_unsettledRefusal;
    // Where the events are udev's: the nodes udev has finished with (followUdev).
    std::optional<UdevFinishedNodes> m_udevFinished;
};
