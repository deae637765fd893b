#pragma once

#include "platform/TForm.h"

#include <memory>

class QApplication;

// The application object: the Qt application, the event loop and the standard error display.
class TApplication {
public:
    // Prepares the locale's code page and the GUI; reads Qt's own command-line options.
    TApplication(int& argc, char** argv);
    ~TApplication();

    // True when the environment names a display (or a Qt platform) to show windows on; the
    // Qt application cannot be made without one.
    static bool DisplayAvailable();
    // Shows `mainForm` and runs the event loop until it closes.
    void Run(TForm& mainForm);

private:
    std::unique_ptr<QApplication> m_app;
};
