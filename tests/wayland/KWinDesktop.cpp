/*
 * Runs KWin on its virtual backend as a test desktop, and drives it with input, screenshots and
 * window queries. start() runs in order: it checks that the fake-input client was built, starts a
 * session bus, picks the kwin_wayland to run, writes the grant desktop files into a folder put
 * first on KWin's XDG_DATA_DIRS, launches KWin, waits for its socket and its ScreenShot2
 * interface, then starts the fake-input client. Each input is one text command to that client,
 * awaited until it answers. Screenshots come through a pipe KWin writes into, and windowInfo()
 * reads a one-off script's output back out of KWin's log.
 */
#include "KWinDesktop.h"

#include "TestSupport.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// For KWin to start, and to run a script.
constexpr auto kDeadline = 15s;
// For the fake-input client to start, and for KWin to take an event from it.
constexpr int kInputMs = 5000;
// The longest wait for each piece of a screenshot's pixels from KWin's pipe.
constexpr int kScreenshotMs = 5000;
constexpr int kLeftButton = 0x110; // BTN_LEFT

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScreenShot = QStringLiteral("org.kde.KWin.ScreenShot2");
const QString kScreenShotPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
// Written by KWin through startProcess() and read back by windowInfo() from path(kLog).
const QString kLog = QStringLiteral("kwin.log");
// What marks the lines a script of windowInfo() prints into KWin's log.
const QString kScriptMark = QStringLiteral("padprog-window");
// KWin's class of the windows of its xdg-shell clients.
const QString kNativeWindowClass = QStringLiteral("KWin::XdgToplevelWindow");

// A desktop file that asks KWin for `grant` (its key and value) for the program at `program`.
QByteArray GrantFile(const QString& program, const QString& grant) {
    // Exec holds the program's canonical path in quotes, and the grant becomes the file's last
    // line, e.g. "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input".
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=padprog tests\n"
                          "NoDisplay=true\n"
                          "Exec=\"%1\"\n"
                          "%2\n")
        .arg(QFileInfo(program).canonicalFilePath(), grant)
        .toUtf8();
}

// Everything `fd` gives until its end, waiting at most `ms` for each piece; nullopt when a
// wait was longer or reading failed.
std::optional<QByteArray> ReadToEnd(int fd, int ms) {
    QByteArray all;
    char buffer[65536];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // poll gives 1 when data or the end of writing is there; 0 on a time-out and -1 on an
        // error both end in nullopt.
        if (::poll(&ready, 1, ms) != 1) {
            return std::nullopt;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            return std::nullopt;
        }
        // A read of 0 bytes means every write end is closed, so the pixels are complete.
        if (got == 0) {
            return all;
        }
        // One pixel set takes many reads: 1920x1080 at stride 7680 is 8,294,400 bytes, at least
        // 127 reads of 64 KiB.
        all.append(buffer, got);
    }
}

} // namespace

std::optional<QString> KWinDesktop::start(const DesktopOutput& output) {
    // Stored first, because pointer() turns output pixels into logical coordinates by its scale.
    m_output = output;
    if (const std::optional<QString> whyNot =
            prepare(QStringLiteral("KWin"),
                    {QStringLiteral("kwin_wayland"), QStringLiteral("dbus-daemon")})) {
        return whyNot;
    }
    // The macro holds the client's path, which is empty when it was not built: the test is skipped
    // rather than failed.
    if (QStringLiteral(PADPROG_KWIN_FAKE_INPUT).isEmpty()) {
        return QStringLiteral("KWin test skipped: its input client was not built, for want of "
                              "plasma-wayland-protocols or libwayland-dev (scripts/install-deps)");
    }
    if (const std::optional<QString> why = startSessionBus()) {
        return why;
    }
    const QString program = kwinProgram();
    const QString grants = writeGrants();
    // Both helpers have already added a test failure when they return empty.
    if (program.isEmpty() || grants.isEmpty()) {
        return QStringLiteral("KWin could not be prepared");
    }
    QProcessEnvironment environment = sessionEnvironment();
    // The grants folder goes first, before the inherited value or, when that is unset, the usual
    // default.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                       grants + u':' +
                           environment.value(QStringLiteral("XDG_DATA_DIRS"),
                                             QStringLiteral("/usr/local/share:/usr/share")));
    // What its scripts print goes to its log only so.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("kwin_scripting.debug=true"));
    // KWin is given the logical size: 2560x1440 pixels at scale 2 gives --width 1280 --height 720
    // --scale 2.
    startProcess(program,
                 {QStringLiteral("--virtual"), QStringLiteral("--width"),
                  QString::number(output.pixels.width() / output.scale), QStringLiteral("--height"),
                  QString::number(output.pixels.height() / output.scale), QStringLiteral("--scale"),
                  QString::number(output.scale), QStringLiteral("--socket"),
                  QStringLiteral("wayland-0"), QStringLiteral("--no-lockscreen"),
                  QStringLiteral("--no-global-shortcuts"), QStringLiteral("--no-kactivities")},
                 environment, kLog);
    // The result is kept rather than returned early, so the D-Bus wait runs too and both are
    // reported together.
    const bool opened = waitForWaylandSocket();
    // The screenshot interface comes with the compositing, after the socket.
    QDBusMessage version = QDBusMessage::createMethodCall(
        kKWin, kScreenShotPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    version.setArguments({kScreenShot, QStringLiteral("Version")});
    // Reading the Version property gives a reply only once the interface is served, and an error
    // before.
    const bool served = WaitUntil(
        [&] { return bus().call(version).type() == QDBusMessage::ReplyMessage; }, kDeadline);
    if (!opened || !served) {
        ADD_FAILURE() << "KWin did not start";
        return QStringLiteral("KWin did not start");
    }
    // The start succeeds only if the fake-input client also reports it is ready.
    return startInput();
}

QString KWinDesktop::kwinProgram() {
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    // With a null buffer, getxattr returns the attribute's size, or -1 when there is none; either
    // way at most 0 means no capability.
    if (::getxattr(QFile::encodeName(installed).constData(), "security.capability", nullptr, 0) <=
        0) {
        return installed;
    }
    // A copy has no extended attributes, so no capability.
    const QString copy = path(QStringLiteral("kwin_wayland"));
    if (!QFile::copy(installed, copy)) {
        ADD_FAILURE() << "cannot copy " << installed.toStdString();
        return {};
    }
    return copy;
}

QString KWinDesktop::writeGrants() {
    // The folder returned is "share", not its "applications" subfolder, because each XDG_DATA_DIRS
    // entry is searched for "applications".
    const QString data = path(QStringLiteral("share"));
    const QString applications = data + QStringLiteral("/applications");
    if (!QDir().mkpath(applications)) {
        ADD_FAILURE() << "cannot make " << applications.toStdString();
        return {};
    }
    writeFileBytes(applications + QStringLiteral("/padprog-tests-input.desktop"),
                   GrantFile(QStringLiteral(PADPROG_KWIN_FAKE_INPUT),
                             QStringLiteral("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input")));
    // This test program asks for ScreenShot2, which screenshot() calls.
    writeFileBytes(applications + QStringLiteral("/padprog-tests.desktop"),
                   GrantFile(QCoreApplication::applicationFilePath(),
                             QStringLiteral("X-KDE-DBUS-Restricted-Interfaces=") + kScreenShot));
    return data;
}

std::optional<QString> KWinDesktop::startInput() {
    // The process belongs to the desktop's list, so m_input lives as long as the desktop.
    m_input = &addProcess(clientEnvironment());
    // The client's standard error is where it says that KWin refused it the protocol.
    m_input->setStandardErrorFile(path(QStringLiteral("kwin-fake-input.log")));
    m_input->start(QStringLiteral(PADPROG_KWIN_FAKE_INPUT), {});
    // Nothing but the exact line "ready\n" counts; a time-out gives an empty line.
    if (inputAnswer() != "ready\n") {
        ADD_FAILURE() << "KWin's fake input did not start";
        return QStringLiteral("no fake input");
    }
    return std::nullopt;
}

QByteArray KWinDesktop::inputAnswer() {
    // A line may come in pieces; each wait for more data gets its own kInputMs.
    while (!m_input->canReadLine()) {
        if (!m_input->waitForReadyRead(kInputMs)) {
            return {};
        }
    }
    return m_input->readLine();
}

void KWinDesktop::input(const QString& command) {
    m_input->write(command.toLatin1() + '\n');
    // EXPECT rather than ASSERT: a command KWin did not take marks the test failed, but the test
    // goes on.
    EXPECT_EQ(inputAnswer(), "done\n") << "KWin did not take " << command.toStdString();
}

QImage KWinDesktop::screenshot() {
    int pipe[2];
    // O_CLOEXEC keeps both ends out of every process started later, which would otherwise hold the
    // write end open.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return {};
    }
    QDBusMessage reply;
    {
        // Ours closed once KWin has its own, so that its end of writing ends the reading.
        const QDBusUnixFileDescriptor writeEnd(pipe[1]);
        ::close(pipe[1]);
        // The block's end destroys writeEnd after the call, so only KWin holds a write end
        // afterwards.
        reply = call(kKWin, kScreenShotPath, kScreenShot, QStringLiteral("CaptureWorkspace"),
                     {QVariantMap{{QStringLiteral("native-resolution"), true}},
                      QVariant::fromValue(writeEnd)});
    }
    const std::optional<QByteArray> pixels = ReadToEnd(pipe[0], kScreenshotMs);
    ::close(pipe[0]);
    // The reply's first argument maps width, height, stride and format; a missing key reads as 0.
    const QVariantMap image = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const int width = image.value(QStringLiteral("width")).toInt();
    const int height = image.value(QStringLiteral("height")).toInt();
    const int stride = image.value(QStringLiteral("stride")).toInt();
    // For example, height 1080 at stride 7680 needs 8,294,400 bytes before any QImage is made.
    if (!pixels || pixels->size() < qsizetype{stride} * height) {
        return {};
    }
    // The QImage only wraps the buffer, so copy() takes the pixels before the buffer goes away;
    // the format number is QImage's own.
    return QImage(reinterpret_cast<const uchar*>(pixels->constData()), width, height, stride,
                  static_cast<QImage::Format>(image.value(QStringLiteral("format")).toInt()))
        .copy();
}

void KWinDesktop::pointer(QPoint pixel, bool leftButtonDown) {
    // m_pointer starts empty, so the first call always sends a motion.
    if (pixel != m_pointer) {
        // KWin's coordinates are the output's logical ones.
        input(QStringLiteral("motion %1 %2")
                  .arg(static_cast<double>(pixel.x()) / m_output.scale)
                  .arg(static_cast<double>(pixel.y()) / m_output.scale));
        m_pointer = pixel;
    }
    if (leftButtonDown != m_buttonDown) {
        // A press is sent as "button 272 1", 0x110 being 272.
        input(QStringLiteral("button %1 %2").arg(kLeftButton).arg(leftButtonDown ? 1 : 0));
        m_buttonDown = leftButtonDown;
    }
}

void KWinDesktop::key(const DesktopKey& key, bool down) {
    input(QStringLiteral("key %1 %2").arg(key.evdevCode).arg(down ? 1 : 0));
}

std::optional<WaylandDesktop::WindowInfo> KWinDesktop::windowInfo(const QString& title) {
    // Each script has a mark of its own for its lines in the log, and its own name.
    const QString mark = QStringLiteral("%1-%2").arg(kScriptMark).arg(++m_scripts);
    const QString script = path(mark + QStringLiteral(".js"));
    // A window's object names its class in KWin: an XdgToplevelWindow is an xdg-shell client.
    writeFileBytes(script, QStringLiteral("for (const window of workspace.clientList()) {\n"
                                          "    print('%1 ' + JSON.stringify({\n"
                                          "        caption: window.caption,\n"
                                          "        appId: String(window.resourceClass),\n"
                                          "        kind: String(window)}));\n"
                                          "}\n"
                                          "print('%1 end');\n")
                               .arg(mark)
                               .toUtf8());
    const QString scripting = QStringLiteral("org.kde.kwin.Scripting");
    // The mark is also the script's plugin name, under which it is unloaded afterwards.
    call(kKWin, QStringLiteral("/Scripting"), scripting, QStringLiteral("loadScript"),
         {script, mark});
    call(kKWin, QStringLiteral("/Scripting"), scripting, QStringLiteral("start"));
    QStringList lines;
    const bool ended = WaitUntil(
        [&] {
            // The whole log is read again on every try, so lines found on an earlier try are
            // cleared first.
            lines.clear();
            for (const QString& line : QString::fromUtf8(readFileBytes(path(kLog))).split(u'\n')) {
                // The space after the mark keeps "padprog-window-1" from matching lines of
                // "padprog-window-12".
                const qsizetype at = line.indexOf(mark + u' ');
                if (at >= 0) {
                    lines << line.mid(at + mark.size() + 1);
                }
            }
            return lines.contains(QStringLiteral("end"));
        },
        kDeadline);
    // Unloaded whether or not the script ended in time.
    call(kKWin, QStringLiteral("/Scripting"), scripting, QStringLiteral("unloadScript"), {mark});
    if (!ended) {
        ADD_FAILURE() << "KWin's script did not run";
        return std::nullopt;
    }
    for (const QString& line : lines) {
        // A line that is not a JSON object, like "end", gives an empty object; the first window
        // with the title wins.
        const QJsonObject window = QJsonDocument::fromJson(line.toUtf8()).object();
        if (window.value(QStringLiteral("caption")).toString() == title) {
            return WindowInfo{
                window.value(QStringLiteral("appId")).toString(),
                window.value(QStringLiteral("kind")).toString().startsWith(kNativeWindowClass)};
        }
    }
    ADD_FAILURE() << "KWin knows no window titled " << title.toStdString() << ": "
                  << lines.join(u'\n').toStdString();
    return std::nullopt;
}
