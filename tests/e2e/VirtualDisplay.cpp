/*
 * Starts a private Xvfb server and drives its display from a test. start() passes Xvfb the write
 * end of a pipe through -displayfd and reads back the display number the server writes there, so
 * the ":N" name exists only after a successful start. XDriver opens its own Xlib connection with
 * an error handler that swallows errors and requires the XTest extension. It then finds top-level
 * windows, sends synthetic pointer and key events, remaps keys and copies window contents into
 * QImages. CaptureOnceItShows and WaitForWindow poll through WaitUntil and look the window up anew
 * on every round.
 */
#include "VirtualDisplay.h"

#include "platform/linux/UniqueFd.h"

#include "TestSupport.h"
#include "Waiting.h"

#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

// Last: Xlib defines macros (None, Bool, Status) that clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr auto kServerStartTime = std::chrono::seconds(10);
constexpr unsigned kLeftButton = 1;
constexpr int kCapturedBitsPerPixel = 32;

// A request about a window that is already gone fails; the caller sees the failure in the
// request's result.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The server writes its display number and a line break to the pipe once it takes
// connections; end-of-file first means it ended.
std::optional<QString> ReadDisplayNumber(int fd) {
    // The deadline is fixed once, so every poll gets only the time still left: if 3 s have gone
    // by, the next poll waits at most 7 s.
    const auto deadline = std::chrono::steady_clock::now() + kServerStartTime;
    QString number;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        // The server has not answered within the whole budget, so the start counts as failed.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            return std::nullopt;
        }
        char digit = 0;
        // Reading one byte at a time means nothing after the line break is consumed.
        const ssize_t count = ::read(fd, &digit, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // End-of-file means the server closed its end, usually because it exited. Any read error
        // other than EINTR also gives up.
        if (count <= 0) {
            return std::nullopt;
        }
        // The digits gathered so far are the answer, for example "12\n" gives "12". A bare line
        // break gives an empty string, which start() rejects.
        if (digit == '\n') {
            return number;
        }
        number += QChar::fromLatin1(digit);
    }
}

} // namespace

VirtualDisplay::~VirtualDisplay() {
    StopProcess(m_server);
}

std::optional<QString> VirtualDisplay::start() {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty()) {
        return QStringLiteral("Xvfb is not installed");
    }
    std::array<int, 2> fds{};
    if (::pipe(fds.data()) != 0) {
        return QStringLiteral("cannot make a pipe");
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]); // inherited by the server: the only descriptor without CLOEXEC
    ::fcntl(readEnd.get(), F_SETFD, FD_CLOEXEC);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.start(server,
                   {QStringLiteral("-displayfd"), QString::number(writeEnd.get()),
                    QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted()) {
        return QStringLiteral("Xvfb could not be run: ") + m_server.errorString();
    }
    // The parent drops its copy of the write end, so the server's exit shows up as end-of-file
    // instead of a wait until the deadline.
    writeEnd.reset();
    const std::optional<QString> number = ReadDisplayNumber(readEnd.get());
    if (!number || number->isEmpty()) {
        // The server is killed and reaped before its standard error is read, so the message
        // contains everything it printed.
        m_server.kill();
        m_server.waitForFinished();
        return QStringLiteral("Xvfb did not start: ") +
               QString::fromLocal8Bit(m_server.readAllStandardError()).trimmed();
    }
    // m_name is set only here, so name() stays empty after any failed start.
    m_name = QLatin1Char(':') + *number;
    return std::nullopt;
}

XDriver::XDriver(const QString& display) {
    // The handler is installed process-wide before connecting. Requests about vanished windows
    // then report failure through their return values instead of ending the program.
    XSetErrorHandler(IgnoreXError);
    m_display = XOpenDisplay(display.toLocal8Bit().constData());
    EXPECT_NE(m_display, nullptr) << "cannot connect to " << display.toStdString();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without XTest no input could be faked, so the connection is dropped and connected() reports
    // false.
    if (m_display != nullptr &&
        !XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
        ADD_FAILURE() << "the display has no XTest extension";
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XDriver::~XDriver() {
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}

std::optional<ScreenWindow>
XDriver::findWindow(const std::function<bool(const ScreenWindow&)>& matches) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree lists only the root's direct children, in stacking order from the bottom. The
    // first match is therefore the lowest matching window.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        return std::nullopt;
    }
    std::optional<ScreenWindow> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        // A window that vanished during the walk fails this call and is skipped, like an unmapped
        // one.
        if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        ScreenWindow window{
            children[i], attributes.x, attributes.y, attributes.width, attributes.height, {}, {}};
        char* title = nullptr;
        if (XFetchName(m_display, children[i], &title) && title != nullptr) {
            window.title = title;
            XFree(title);
        }
        XClassHint hint{};
        if (XGetClassHint(m_display, children[i], &hint)) {
            // Both hint strings are freed, while only the class name is kept.
            window.windowClass = hint.res_class != nullptr ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (matches(window)) {
            found = window;
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

void XDriver::pressAndRelease() {
    // No flush happens here; each caller ends with XSync.
    XTestFakeButtonEvent(m_display, kLeftButton, True, CurrentTime);
    XTestFakeButtonEvent(m_display, kLeftButton, False, CurrentTime);
}

void XDriver::click(int x, int y) {
    // Screen -1 moves the pointer on its current screen.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    pressAndRelease();
    // XSync returns after the server has processed the events, so a following capture or lookup
    // sees their effect.
    XSync(m_display, False);
}

void XDriver::doubleClick(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    pressAndRelease();
    // Both clicks are queued back to back and sent by one XSync, so no delay separates them.
    pressAndRelease();
    XSync(m_display, False);
}

void XDriver::pressKeyOver(int x, int y, unsigned long keysym) {
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    const KeyCode key = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, key, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    XSync(m_display, False);
}

void XDriver::setKeySymbols(unsigned keycode, const std::vector<unsigned long>& keysyms) {
    int perKey = 0;
    const auto key = static_cast<KeyCode>(keycode);
    // The current mapping is fetched only to learn how many keysyms each key holds; its contents
    // are discarded.
    KeySym* current = XGetKeyboardMapping(m_display, key, 1, &perKey);
    XFree(current);
    // The list is padded with NoSymbol or cut to that width. With four per key, {a, A} becomes {a,
    // A, NoSymbol, NoSymbol}.
    std::vector<KeySym> symbols(static_cast<std::size_t>(perKey), NoSymbol);
    std::copy_n(keysyms.begin(), std::min(keysyms.size(), symbols.size()), symbols.begin());
    XChangeKeyboardMapping(m_display, key, perKey, symbols.data(), 1);
    XSync(m_display, False);
}

QImage XDriver::capture(const ScreenWindow& window) {
    // The region is taken in window coordinates from the window's own origin.
    XImage* image = XGetImage(m_display, window.id, 0, 0, static_cast<unsigned>(window.width),
                              static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    QImage captured;
    // Any other layout is a test failure and yields a null image. The QImage is copied because
    // XDestroyImage also frees the pixel data it would otherwise point into.
    if (image->bits_per_pixel == kCapturedBitsPerPixel && image->byte_order == LSBFirst) {
        // 32-bit pixels, blue first in memory: Qt's RGB32 layout on a little-endian machine.
        captured = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                          image->bytes_per_line, QImage::Format_RGB32)
                       .copy();
    } else {
        ADD_FAILURE() << "unexpected pixel layout: " << image->bits_per_pixel << " bits";
    }
    XDestroyImage(image);
    return captured;
}

QImage CaptureOnceItShows(XDriver& x, const std::function<bool(const ScreenWindow&)>& matches,
                          const std::function<bool(const QImage&)>& shows,
                          std::chrono::milliseconds deadline) {
    QImage image;
    // The image is replaced on every round, so a timeout returns the last attempt, or a null image
    // if the window was absent.
    WaitUntil(
        [&] {
            const std::optional<ScreenWindow> window = x.findWindow(matches);
            image = window ? x.capture(*window) : QImage();
            return !image.isNull() && shows(image);
        },
        deadline);
    return image;
}

std::optional<ScreenWindow> WaitForWindow(XDriver& x,
                                          const std::function<bool(const ScreenWindow&)>& matches,
                                          std::chrono::milliseconds deadline) {
    std::optional<ScreenWindow> window;
    // The assignment inside the predicate keeps the most recent lookup for the caller.
    WaitUntil([&] { return (window = x.findWindow(matches)).has_value(); }, deadline);
    return window;
}
