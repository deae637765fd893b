#pragma once

#include "WaylandDesktop.h"

#include "editor/EditorLayout.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <chrono>
#include <optional>

// What a test sees of a Wayland desktop and does on it, as a user would: a window found in
// the screenshots by what differs from the empty desktop, a click on a control of it, the
// keypad window's status text read off its picture. Positions of controls are window pixels,
// of windows output pixels. Real time passes: every wait has a deadline.
class DesktopView {
public:
    // A view of `desktop`, already started with `output`, whose screenshots `save` puts into
    // `screenshotDir` as "<prefix>-<name>.png". A window must show within `windowDeadline`.
    DesktopView(WaylandDesktop& desktop, const DesktopOutput& output, QString screenshotDir,
                QString prefix, std::chrono::milliseconds windowDeadline = kWindowDeadline);

    static constexpr std::chrono::milliseconds kWindowDeadline{15000};

    // Takes the picture of the desktop without windows. False when there was none.
    bool readEmptyDesktop();

    // The client area of the window of `client` window pixels once it is the one shown, and
    // at rest: two screenshots in a row show it at the same place with the same pixels. A
    // compositor that animates a window's mapping (mutter zooms it in) shows frames on the way
    // whose box may pass for the window's, away from where it comes to rest.
    // When none came, the last screenshot is saved as "no-window".
    std::optional<QRect> waitForWindow(QSize client);

    QImage capture(const QRect& area);
    // Saves a picture of `area` as `name`, and returns it.
    QImage screenshot(const QRect& area, const QString& name);
    void save(const QImage& image, const QString& name) const;

    QPoint pixelOf(const QRect& window, const QRect& control) const;
    // A click on `control`, after which the pointer goes to the output's corner, out of the
    // screenshots' way.
    void click(const QRect& window, const QRect& control);

    // A double click on `control`; the pointer stays there.
    void doubleClick(const QRect& window, const QRect& control);

    // The keypad window's status text once it reads `expected`, or the last one read.
    QString waitForStatus(const QRect& keypad, const QString& expected);

private:
    WaylandDesktop& m_desktop;
    DesktopOutput m_output;
    QString m_screenshotDir;
    QString m_prefix;
    QImage m_emptyDesktop;
    std::chrono::milliseconds m_windowDeadline;
};

QRect ToQRect(const ControlBounds& bounds);
