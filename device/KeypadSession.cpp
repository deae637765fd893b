/*
 * Drives a KeypadLink through its search and tick schedule, and after each search opens the
 * keypad's keyboard interface for reading or records why it could not. openNow and ticksPassed
 * both end in settle, which works out the state afresh each time. It lists the interfaces, checks
 * the refusal the link reported through showKeypadProblem and the outcome the link left in
 * SharedState, then opens the keyboard node. Every failure goes through fail, which closes the
 * keyboard handle and makes the link let go of the keypad.
 */
#include "device/KeypadSession.h"

#include "device/AccessNotice.h"
#include "device/KeypadInterfaces.h"

KeypadSession::KeypadSession(SharedState& state, HidRoots roots, DeviceIo& io)
    : m_state(state), m_roots(std::move(roots)), m_io(io), m_link(state, m_roots, io, *this) {}

KeypadSession::~KeypadSession() {
    closeKeyboard();
}

void KeypadSession::openNow() {
    if (m_link.searchBeforeProgram() != KeypadPresence::Found) {
        // When the search did not find the keypad the link is told to refuse the program, and
        // settle still runs so problem() says why.
        m_link.refuseProgram();
    }
    settle();
}

void KeypadSession::take(const std::vector<HotplugEvent>& events) {
    for (const HotplugEvent& event : events) {
        // Events are only passed on here, with no settle. A plug is acted on by the link's search
        // during a later ticksPassed, which settles afterwards.
        m_link.hotplugEvent(event);
    }
}

void KeypadSession::ticksPassed(int ticks) {
    for (int i = 0; i < ticks; ++i) {
        m_link.tick();
    }
    settle();
}

int KeypadSession::ticksToSearch() const {
    // A count at 0 starts the period afresh on the next tick.
    return m_state.Scan_Count == 0 ? kSearchPeriodTicks : m_state.Scan_Count;
}

bool KeypadSession::mayYetCome() const {
    switch (m_problem) {
    case KeypadSessionProblem::NoKeypad:
    case KeypadSessionProblem::NoKeyboardInterface:
        return true;
    case KeypadSessionProblem::Refused:
        // A refusal the link has told through showKeypadProblem counts as final. Without one, a
        // refusal the link still holds as unsettled may yet be lifted.
        return !m_told && m_link.unsettledRefusal().has_value();
    case KeypadSessionProblem::None:
    case KeypadSessionProblem::NotOpened:
        return false;
    }
    return false;
}

void KeypadSession::settle() {
    // Everything from the last settle is cleared first, so problem(), refusal() and openError()
    // describe only this attempt.
    closeKeyboard();
    m_problem = KeypadSessionProblem::None;
    m_refusal = {};
    m_openError = 0;
    const std::vector<HidInterface> interfaces = ListHidInterfaces(m_roots);
    m_keypad = FindKeypadInterface(interfaces);
    if (!m_keypad) {
        return fail(KeypadSessionProblem::NoKeypad);
    }
    const std::optional<HidInterface> keyboardInterface =
        FindKeyboardInterface(interfaces, *m_keypad);
    if (!keyboardInterface) {
        return fail(KeypadSessionProblem::NoKeyboardInterface);
    }
    // A refusal the link told takes precedence over whatever the search left in Dev_Found.
    if (m_told) {
        m_refusal = *m_told;
        return fail(KeypadSessionProblem::Refused);
    }
    if (m_state.Dev_Found == 0) {
        // Without a refusal the search passed the keypad over for a probe open that failed
        // otherwise (absent, busy); its error is not known here.
        if (const std::optional<RefusedNode>& unsettled = m_link.unsettledRefusal()) {
            m_refusal = RefusalProblem(*unsettled);
            return fail(KeypadSessionProblem::Refused);
        }
        return fail(KeypadSessionProblem::NotOpened);
    }
    // The keypad was found but only its read-write open failed, so the link's error for that open
    // is kept.
    if (m_state.Write_Handle == kNoHandle) {
        m_openError = m_link.writeOpenError();
        return fail(KeypadSessionProblem::NotOpened);
    }
    m_keyboard = keyboardInterface;
    const OpenedNode keyboard =
        m_io.open(keyboardInterface->devicePath, NodeAccess::ReadNonBlocking);
    m_keyboardHandle = keyboard.handle;
    if (keyboard.handle != kNoHandle) {
        return;
    }
    if (keyboard.failure() == OpenFailure::Permission) {
        m_refusal = RefusalProblem({keyboardInterface->devicePath, NodeAccess::ReadNonBlocking});
        return fail(KeypadSessionProblem::Refused);
    }
    m_openError = keyboard.error;
    fail(KeypadSessionProblem::NotOpened);
}

void KeypadSession::fail(KeypadSessionProblem problem) {
    m_problem = problem;
    closeKeyboard();
    // Each failure makes the link drop the keypad's handles too, so a session with a problem holds
    // no node open.
    m_link.release();
}

void KeypadSession::closeKeyboard() {
    if (m_keyboardHandle != kNoHandle) {
        m_io.close(m_keyboardHandle);
        m_keyboardHandle = kNoHandle;
    }
}
