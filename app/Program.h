#pragma once

#include "device/DeviceIo.h"
#include "device/HidRoots.h"
#include "state/SharedState.h"

#include <memory>

class AfterFirstPaint;
class TForm1;
class TForm2;

// One run of the program: the shared state and the two windows built on it.
class Program {
public:
    // `io` is the device access the keypad window uses; not owned, must outlive the program.
    Program(HidRoots roots, DeviceIo& io);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Creates the keypad window; the hidden editor follows once the keypad window has first
    // been drawn, before any input is handled (AfterFirstPaint), so the keypad window appears
    // sooner and nothing the user does meets a missing editor. An error while creating the
    // keypad window (a slot file that cannot be read) is shown on the error display and
    // start() returns false; no window is shown then. An error while creating the editor is
    // shown and ends the program as closing the keypad window does.
    bool start();

    SharedState& state() { return m_state; }
    TForm1& keypadWindow() { return *m_form1; }
    // The editor, created now if start-up has not created it yet. Throws what its creation
    // throws.
    TForm2& editorWindow();

private:
    SharedState m_state;
    HidRoots m_roots;
    DeviceIo& m_io;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<AfterFirstPaint> m_editorCreation;
};

// Exit status of a run whose start-up failed.
inline constexpr int kStartupFailedExitStatus = 1;
