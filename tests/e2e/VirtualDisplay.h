#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

// A virtual X server of the test's own (Xvfb) on a display number it picks itself, stopped
// with this object.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts the server and waits until it takes connections. Returns why it could not start
    // (Xvfb missing, failing, or not ready in time), or nullopt once it runs.
    std::optional<QString> start();
    // ":N", valid after a successful start.
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// A top-level window as the X server places it, in screen pixels (no window manager: the
// window's origin is its client area's).
struct ScreenWindow {
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string title;
    std::string windowClass; // WM_CLASS class name
};

// The test's own connection to a display: it finds windows and drives them with real input
// events through the XTest extension, as a user's mouse would. Failures are test failures,
// except that a window may go while it is looked at (a program recreates or closes it): such
// a request fails quietly (Xlib's default would end the test program).
class XDriver {
public:
    explicit XDriver(const QString& display);
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    bool connected() const { return m_display != nullptr; }

    // The first viewable top-level window for which `matches` holds.
    std::optional<ScreenWindow> findWindow(const std::function<bool(const ScreenWindow&)>& matches);

    // Moves the pointer to screen pixel (x, y) and clicks the left button there; returns once
    // the server has handled the events.
    void click(int x, int y);
    // Two clicks back to back, well inside any double-click time.
    void doubleClick(int x, int y);
    // Moves the pointer over screen pixel (x, y), which gives that window the keyboard while
    // no window manager runs, and presses and releases the key `keysym` (an X keysym).
    void pressKeyOver(int x, int y, unsigned long keysym);
    // Gives the key with X key code `keycode` the keysyms `keysyms` (unshifted, shifted), as
    // another keyboard layout does; Xvfb ignores setxkbmap, but takes the keys one by one.
    void setKeySymbols(unsigned keycode, const std::vector<unsigned long>& keysyms);

    // What `window` shows now; a null image when the window is gone.
    QImage capture(const ScreenWindow& window);

private:
    void pressAndRelease();

    _XDisplay* m_display = nullptr;
};

// Captures the window that `matches` until what it shows passes `shows` or `deadline` has
// passed; the last capture, a null image when there was no such window. The window is looked
// for at every capture: the program may make its windows anew.
QImage CaptureOnceItShows(XDriver& x, const std::function<bool(const ScreenWindow&)>& matches,
                          const std::function<bool(const QImage&)>& shows,
                          std::chrono::milliseconds deadline);

// The first window that `matches`, once there is one; nullopt when none came before `deadline`.
std::optional<ScreenWindow> WaitForWindow(XDriver& x,
                                          const std::function<bool(const ScreenWindow&)>& matches,
                                          std::chrono::milliseconds deadline);
