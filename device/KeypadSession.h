#pragma once

// The keypad opened for programming without the keypad window: its programming interface found
// and held by a KeypadLink, with the window's search schedule and refusal policy, and its
// keyboard interface opened for reading, so that the acknowledgements can be read as input
// reports.

#include "device/DeviceIo.h"
#include "device/HidInterfaces.h"
#include "device/HidRoots.h"
#include "device/HotplugWatcher.h"
#include "device/KeypadLink.h"
#include "state/SharedState.h"

#include <QString>
#include <optional>
#include <vector>

// Why the keypad could not be opened.
enum class KeypadSessionProblem : std::uint8_t {
    None,
    NoKeypad,            // no interface with the keypad's identity
    NoKeyboardInterface, // the keypad has no boot keyboard interface
    Refused,             // a node of the keypad may not be opened (see refusal())
    NotOpened,           // a node of the keypad could not be opened for another reason
};

// Owns what it opened and closes it when it ends: the keypad's handles through the link, the
// keyboard interface's handle itself. The link's status texts have no place here; the refusal
// it tells is kept for refusal(). Not copyable.
class KeypadSession final : private TransferWindow {
public:
    // Nothing is searched yet: problem() is NoKeypad. `state` and `io` outlive the session.
    KeypadSession(SharedState& state, HidRoots roots, DeviceIo& io);
    ~KeypadSession() override;
    KeypadSession(const KeypadSession&) = delete;
    KeypadSession& operator=(const KeypadSession&) = delete;

    // The hotplug events are udev's (KeypadLink::followUdev).
    void followUdev(UdevFinishedNodes atStart) { m_link.followUdev(std::move(atStart)); }
    // Searches at once, as the program command does, and opens the keypad if it is found; if
    // not, the link's next search comes a search period later.
    void openNow();
    // Hotplug events that arrived while waiting: a plug has the next tick search.
    void take(const std::vector<HotplugEvent>& events);
    // `ticks` ticks of the caller's clock have passed; the keypad is opened if the link's
    // search found it.
    void ticksPassed(int ticks);
    // Ticks until the link's next search.
    int ticksToSearch() const;

    KeypadSessionProblem problem() const { return m_problem; }
    // Whether the keypad may yet become usable by itself: none is there, not all of its
    // interfaces are yet (they appear one after another), or a refusal may yet be lifted
    // (KeypadLink::unsettledRefusal).
    bool mayYetCome() const;
    // Why a node of the keypad may not be opened, with Refused.
    const KeypadProblem& refusal() const { return m_refusal; }
    // The error of the failed open, with NotOpened; 0 when not known.
    int openError() const { return m_openError; }

    const std::optional<HidInterface>& keypad() const { return m_keypad; }
    // The keyboard interface's node, open for reading while problem() is None.
    DeviceHandle keyboardHandle() const { return m_keyboardHandle; }
    // The keyboard interface, once the keypad's is found.
    const std::optional<HidInterface>& keyboard() const { return m_keyboard; }

private:
    // What the link shows its front end.
    void showStatusAsSimplePanel() override {}
    void setStatusText(const QString&) override {}
    void clearAcknowledgementBox() override {}
    bool acknowledgementBoxReceivesKeys() const override { return true; }
    void showKeypadProblem(const KeypadProblem& problem) override { m_told = problem; }
    void showNothingSent(std::uint8_t) override {}

    // Opens the keyboard interface of the keypad the link holds, or says why not.
    void settle();
    // Lets go of the keypad for `problem`.
    void fail(KeypadSessionProblem problem);
    void closeKeyboard();

    SharedState& m_state;
    HidRoots m_roots;
    DeviceIo& m_io;
    KeypadLink m_link;
    std::optional<KeypadProblem> m_told; // the refusal the link told
    KeypadSessionProblem m_problem = KeypadSessionProblem::NoKeypad;
    KeypadProblem m_refusal;
    int m_openError = 0;
    std::optional<HidInterface> m_keypad;
    DeviceHandle m_keyboardHandle = kNoHandle;
    std::optional<HidInterface> m_keyboard;
};
