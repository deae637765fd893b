#pragma once

#include "state/SharedState.h"
#include "device/DeviceIo.h"
#include "device/HidRoots.h"

#include <memory>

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

    // Creates the keypad window, then the hidden editor. An error on the way (a slot file that
    // cannot be read) is shown on the error display and start() returns false; no window is
    // shown then.
    bool start();

    SharedState& state() { return m_state; }
    TForm1& keypadWindow() { return *m_form1; }
    TForm2& editorWindow() { return *m_form2; }

private:
    SharedState m_state;
    HidRoots m_roots;
    DeviceIo& m_io;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
};

// Exit status of a run whose start-up failed.
inline constexpr int kStartupFailedExitStatus = 1;
