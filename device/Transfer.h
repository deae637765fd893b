#pragma once

#include "device/AccessNotice.h"
#include "state/SharedState.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The programming transfer's terms: its phases, status codes and texts, its timing in ticks,
// the reports of its phases, and what it reports to the front end (TransferWindow). KeypadLink
// runs it.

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

// The phase after a key-down with `keyCode` in the acknowledgement box, whatever the modifiers.
// An acknowledgement counts only while a written report waits for it (Send_Req is 0): A
// advances the first or the second report's phase, B completes the second; every other key,
// and A or B at any other time, leaves the phase as it is.
std::uint8_t PhaseAfterKeyDown(const SharedState& state, int keyCode);

// The status bar text of a status code; nullopt for 0 and codes without text.
std::optional<QString> StatusText(std::uint8_t Stat_No);

// What the keypad's link (KeypadLink) shows its front end: the keypad window, or the
// command-line tool. It outlives the link.
class TransferWindow {
public:
    virtual ~TransferWindow() = default;
    virtual void showStatusAsSimplePanel() = 0;              // StatusBar to simple-panel mode
    virtual void setStatusText(const QString& text) = 0;     // StatusBar's simple text
    virtual void clearAcknowledgementBox() = 0;              // empty Memo1
    virtual bool acknowledgementBoxReceivesKeys() const = 0; // Memo1 has the keyboard now
    // The keyboard-layout step (Layout_Req), before the tick's reports: the window's keyboard
    // layout made the active one again (ReactivateKeyboardLayout). A front end without a window
    // has none to make.
    virtual void reactivateKeyboardLayout() {}
    // Tells the user why the keypad cannot be used: its node may not be opened, or a report
    // could not be written to it. Called as the last step of a tick or of the program
    // command's search, so the window may show it modally.
    virtual void showKeypadProblem(const KeypadProblem& problem) = 0;
    // The keypad acknowledged the macro of `slot` (the tick showing "Program OK"), so it no
    // longer lags behind that slot's files. Called as the last step of a tick.
    virtual void keypadConfirmed(std::uint8_t /*slot*/) {}
    // Tells the user that the transfer of `slot` (the slot of the record sent, which Key_No
    // need not be by then) ended before its first report was sent, because Memo1 never got the
    // keyboard: the macro is saved, but the keypad has nothing of it. Called as the last step
    // of a tick, like showKeypadProblem.
    virtual void showNothingSent(std::uint8_t slot) = 0;
};
