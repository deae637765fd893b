/*
 * Builds one run's two windows on the shared state. start() creates the keypad window and records
 * it in the state, then has AfterFirstPaint create the editor after the keypad window is first
 * drawn. editorWindow() creates the editor on first use and records it too, so whichever comes
 * first builds it, and only once.
 */
#include "app/Program.h"

#include "editor/TForm2.h"
#include "keypad/TForm1.h"
#include "platform/AfterFirstPaint.h"
#include "platform/ErrorDisplay.h"

Program::Program(HidRoots roots, DeviceIo& io) : m_roots(std::move(roots)), m_io(io) {}

Program::~Program() {
    // Nothing is created while the windows go; the editor refers to the keypad window through
    // the state and goes first.
    m_editorCreation.reset();
    m_form2.reset();
    m_form1.reset();
}

bool Program::start() {
    try {
        m_form1 = std::make_unique<TForm1>(m_state, m_roots, m_io);
        m_state.Form1 = m_form1.get();
    } catch (...) {
        ShowCurrentException();
        // The state's pointer is cleared before the window is destroyed, so the state never names
        // a window that no longer exists.
        m_state.Form1 = nullptr;
        m_form1.reset();
        return false;
    }
    m_editorCreation = std::make_unique<AfterFirstPaint>(*m_form1, [this] {
        try {
            editorWindow();
        } catch (...) {
            ShowCurrentException();
            m_form1->Close();
        }
    });
    return true;
}

TForm2& Program::editorWindow() {
    if (!m_form2) {
        m_form2 = std::make_unique<TForm2>(m_state);
        m_state.Form2 = m_form2.get();
    }
    return *m_form2;
}
