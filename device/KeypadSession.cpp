#include "device/KeypadSession.h"

#include "device/KeypadInterfaces.h"

#include <cerrno>

KeypadSession::KeypadSession(SharedState& state, const HidRoots& roots, DeviceIo& io)
    : m_io(io), m_keypadHandles(state, io) {
    const std::vector<HidInterface> interfaces = ListHidInterfaces(roots);
    m_keypad = FindKeypadInterface(interfaces);
    if (!m_keypad) {
        m_problem = KeypadSessionProblem::NoKeypad;
        return;
    }
    const std::optional<HidInterface> keyboardInterface =
        FindKeyboardInterface(interfaces, *m_keypad);
    if (!keyboardInterface) {
        m_problem = KeypadSessionProblem::NoKeyboardInterface;
        return;
    }
    const bool found = SearchKeypad(m_keypadHandles, roots, &m_refused) != 0;
    if (found && state.Write_Handle != kNoHandle) {
        const OpenedNode keyboard =
            m_io.open(keyboardInterface->devicePath, NodeAccess::ReadNonBlocking);
        m_keyboardHandle = keyboard.handle;
        if (keyboard.handle != kNoHandle) {
            return;
        }
        if (keyboard.failure() == OpenFailure::Permission) {
            m_refused = RefusedNode{keyboardInterface->devicePath, NodeAccess::ReadNonBlocking,
                                    NodeDevpath(roots, keyboardInterface->nodeName)};
        }
        m_openError = keyboard.error;
    } else if (found) {
        m_openError = m_keypadHandles.writeOpenError();
    }
    // Without a match and a refusal the search passed the keypad over for a probe open that
    // failed otherwise (absent, busy); its error is not known here.
    m_problem = m_refused ? KeypadSessionProblem::Refused : KeypadSessionProblem::NotOpened;
    close();
}

KeypadSession::~KeypadSession() {
    close();
}

void KeypadSession::close() {
    if (m_keyboardHandle != kNoHandle) {
        m_io.close(m_keyboardHandle);
        m_keyboardHandle = kNoHandle;
    }
    m_keypadHandles.release();
}
