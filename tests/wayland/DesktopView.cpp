#include "DesktopView.h"

#include "StatusBarText.h"
#include "Waiting.h"

#include <QDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Screen pixels a pointer's image covers in any row or column, at most, at either scale.
constexpr int kPointerImageSize = 64;
// How far apart, summed over red, green and blue, two pictures of the same background may be.
constexpr int kBackgroundNoise = 24;

// Whether two pixels differ by more than the dithering of a desktop's background.
bool Differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b)) >
           kBackgroundNoise;
}

// Where the client area of the only window shown lies in `screen`: within the box of what
// differs from `background`, the desktop without windows (a pointer aside), the window's
// frame being a title bar above the client area and borders of one width on its other sides.
// nullopt unless the box holds a client area of `client` pixels.
std::optional<QRect> ClientArea(const QImage& screen, const QImage& background, QSize client) {
    if (screen.size() != background.size()) {
        return std::nullopt;
    }
    // Rows and columns with more of the window than a pointer's image, which the screenshots
    // of some compositors show, can hold.
    std::vector<int> rows(static_cast<std::size_t>(screen.height()));
    std::vector<int> columns(static_cast<std::size_t>(screen.width()));
    for (int y = 0; y < screen.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        const QRgb* empty = reinterpret_cast<const QRgb*>(background.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (Differs(line[x], empty[x])) {
                ++rows[static_cast<std::size_t>(y)];
                ++columns[static_cast<std::size_t>(x)];
            }
        }
    }
    const auto windowSpan = [](const std::vector<int>& counts) {
        const auto first = std::find_if(counts.begin(), counts.end(),
                                        [](int count) { return count > kPointerImageSize; });
        const auto last = std::find_if(counts.rbegin(), counts.rend(),
                                       [](int count) { return count > kPointerImageSize; });
        return std::pair{static_cast<int>(first - counts.begin()),
                         static_cast<int>(counts.rend() - last) - 1};
    };
    const auto [left, right] = windowSpan(columns);
    const auto [top, bottom] = windowSpan(rows);
    const QRect box(QPoint(left, top), QPoint(right, bottom));
    const int border = (box.width() - client.width()) / 2;
    if (border < 0 || box.width() != client.width() + 2 * border ||
        box.height() < client.height() + border) {
        return std::nullopt;
    }
    return QRect(QPoint(box.left() + border, box.bottom() - border - client.height() + 1), client);
}

} // namespace

DesktopView::DesktopView(WaylandDesktop& desktop, const DesktopOutput& output,
                         QString screenshotDir, QString prefix,
                         std::chrono::milliseconds windowDeadline)
    : m_desktop(desktop), m_output(output), m_screenshotDir(std::move(screenshotDir)),
      m_prefix(std::move(prefix)), m_windowDeadline(windowDeadline) {}

bool DesktopView::readEmptyDesktop() {
    m_emptyDesktop = m_desktop.emptyDesktop().convertToFormat(QImage::Format_RGB32);
    return !m_emptyDesktop.isNull() && QDir().mkpath(m_screenshotDir);
}

std::optional<QRect> DesktopView::waitForWindow(QSize client) {
    std::optional<QRect> area;
    std::optional<QRect> previousArea;
    QImage screen;
    QImage previousScreen;
    const bool atRest = WaitUntil(
        [&] {
            previousArea = area;
            previousScreen = screen;
            screen = m_desktop.screenshot().convertToFormat(QImage::Format_RGB32);
            area = ClientArea(screen, m_emptyDesktop, client * m_output.scale);
            return area && area == previousArea && screen.copy(*area) == previousScreen.copy(*area);
        },
        m_windowDeadline);
    if (!atRest) {
        save(screen, QStringLiteral("no-window"));
        return std::nullopt;
    }
    return area;
}

QImage DesktopView::capture(const QRect& area) {
    return m_desktop.screenshot().copy(area);
}

void DesktopView::save(const QImage& image, const QString& name) const {
    const QString file = QStringLiteral("%1/%2-%3.png").arg(m_screenshotDir, m_prefix, name);
    EXPECT_TRUE(image.save(file)) << file.toStdString();
}

QImage DesktopView::screenshot(const QRect& area, const QString& name) {
    const QImage image = capture(area);
    save(image, name);
    return image;
}

QPoint DesktopView::pixelOf(const QRect& window, const QRect& control) const {
    return window.topLeft() + control.center() * m_output.scale;
}

void DesktopView::click(const QRect& window, const QRect& control) {
    const QPoint at = pixelOf(window, control);
    m_desktop.pointer(at, false);
    m_desktop.pointer(at, true);
    m_desktop.pointer(at, false);
    m_desktop.pointer(QPoint(m_output.pixels.width(), m_output.pixels.height()) - QPoint(1, 1),
                      false);
}

void DesktopView::doubleClick(const QRect& window, const QRect& control) {
    const QPoint at = pixelOf(window, control);
    for (const bool down : {false, true, false, true, false}) {
        m_desktop.pointer(at, down);
    }
}

QString DesktopView::waitForStatus(const QRect& keypad, const QString& expected) {
    QString shown;
    WaitUntil(
        [&] { return (shown = StatusTextShown(capture(keypad), m_output.scale)) == expected; },
        m_windowDeadline);
    return shown;
}

QRect ToQRect(const ControlBounds& bounds) {
    return {bounds.left, bounds.top, bounds.width, bounds.height};
}
