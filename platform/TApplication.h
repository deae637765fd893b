#pragma once

#include "platform/TForm.h"

#include <memory>

class QApplication;

// The application object: the Qt application, the event loop and the standard error display.
class TApplication {
public:
    // Opens the display the environment names and prepares the GUI; reads Qt's own
    // command-line options. With WAYLAND_DISPLAY set and no QT_QPA_PLATFORM, the windows are
    // a Wayland client's where Qt's Wayland plugin is installed and the compositor answers,
    // else an X client's. When no display is named, or the one named cannot be opened,
    // prints one line saying so on standard error (instead of Qt's messages and abort) and
    // returns nullptr.
    static std::unique_ptr<TApplication> Open(int& argc, char** argv);
    ~TApplication();

    // True when the environment names a display (or a Qt platform) to show windows on.
    static bool DisplayNamed();

    // Shows `mainForm` and runs the event loop until it closes.
    void Run(TForm& mainForm);

private:
    explicit TApplication(std::unique_ptr<QApplication> app);

    std::unique_ptr<QApplication> m_app;
};
