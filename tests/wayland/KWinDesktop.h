#pragma once

#include "SessionBusDesktop.h"

#include <QPoint>

class QProcess;

// KDE Plasma's KWin on its virtual backend, in a D-Bus session of its own. Input goes through
// KWin's fake-input protocol, spoken by a small client of the tests' (kwin-fake-input),
// screenshots through KWin's ScreenShot2 D-Bus interface, and KWin's scripting tells what it
// knows of a window. KWin grants the fake input and the screenshots only to programs that
// desktop files name as asking for them: the desktop writes those files into a data folder of
// its own that only KWin is shown.
class KWinDesktop final : public SessionBusDesktop {
public:
    KWinDesktop() : SessionBusDesktop({"KDE", "KDE"}) {}
    std::optional<QString> start(const DesktopOutput& output) override;
    QImage screenshot() override;
    QImage emptyDesktop() override { return screenshot(); }
    void pointer(QPoint pixel, bool leftButtonDown) override;
    void key(const DesktopKey& key, bool down) override;
    std::optional<WindowInfo> windowInfo(const QString& title) override;

private:
    // The kwin_wayland to run: the installed one, or a copy of it in the desktop's folder
    // where the installed one carries a file capability, which a container may refuse to
    // execute and a test does not need. Empty, after a test failure, when the copy failed.
    QString kwinProgram();
    // Writes the desktop files that grant the fake-input client and this test program what
    // they use; the folder for KWin's XDG_DATA_DIRS, or an empty string after a test failure.
    QString writeGrants();
    std::optional<QString> startInput();
    // The fake-input client's next line, or an empty one when none came in time.
    QByteArray inputAnswer();
    // Sends one command line to the fake-input client and waits for KWin to have taken it.
    void input(const QString& command);

    DesktopOutput m_output{};
    QProcess* m_input = nullptr;     // the fake-input client, one of the desktop's processes
    std::optional<QPoint> m_pointer; // where the pointer was last sent, in output pixels
    bool m_buttonDown = false;
    int m_scripts = 0; // how many scripts windowInfo() has run
};
