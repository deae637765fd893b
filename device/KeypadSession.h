#pragma once

// The keypad opened for programming without the keypad window: its programming interface
// opened as the keypad search opens it, and its keyboard interface opened for reading, so
// that the acknowledgements can be read as input reports.

#include "device/DeviceIo.h"
#include "device/HidInterfaces.h"
#include "device/HidRoots.h"
#include "device/KeypadSearch.h"
#include "state/SharedState.h"

#include <optional>

// Why the keypad could not be opened.
enum class KeypadSessionProblem : std::uint8_t {
    None,
    NoKeypad,            // no interface with the keypad's identity
    NoKeyboardInterface, // the keypad has no boot keyboard interface
    Refused,             // a node of the keypad may not be opened (see refused())
    NotOpened,           // a node of the keypad could not be opened for another reason
};

// Owns what it opened and closes it when it ends: the keypad's handles through their owner,
// the keyboard interface's handle itself. Not copyable.
class KeypadSession {
public:
    // Finds the keypad below `roots` and opens it: Hid_Handle, Write_Handle and Out_Len of
    // `state` as SearchKeypad leaves them, and the keyboard interface's node read-only and
    // non-blocking. Both must be open; otherwise everything is closed again and problem()
    // says why. `state` and `io` outlive the session.
    KeypadSession(SharedState& state, const HidRoots& roots, DeviceIo& io);
    ~KeypadSession();
    KeypadSession(const KeypadSession&) = delete;
    KeypadSession& operator=(const KeypadSession&) = delete;

    KeypadSessionProblem problem() const { return m_problem; }
    // The keypad node refused for want of permission, with Refused.
    const std::optional<RefusedNode>& refused() const { return m_refused; }
    // The error of the failed open, with NotOpened.
    int openError() const { return m_openError; }

    const std::optional<HidInterface>& keypad() const { return m_keypad; }
    // The keyboard interface's node, open for reading while problem() is None.
    DeviceHandle keyboardHandle() const { return m_keyboardHandle; }

private:
    void close();

    DeviceIo& m_io;
    KeypadHandles m_keypadHandles;
    KeypadSessionProblem m_problem = KeypadSessionProblem::None;
    std::optional<RefusedNode> m_refused;
    int m_openError = 0;
    std::optional<HidInterface> m_keypad;
    DeviceHandle m_keyboardHandle = kNoHandle;
};
