#include "MutterDesktop.h"

#include "TestSupport.h"
#include "Waiting.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kStartDeadline = 15s;
constexpr int kLeftButton = 0x110;      // BTN_LEFT
constexpr unsigned kLeftShift = 42;     // KEY_LEFTSHIFT
constexpr unsigned kCursorHidden = 0;   // the ScreenCast stream's cursor mode
constexpr qsizetype kBytesPerPixel = 4; // in a BGRx frame

const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kScreenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");
const QString kRemoteDesktopSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
const QString kScreenCastSession = QStringLiteral("org.gnome.Mutter.ScreenCast.Session");

} // namespace

// Takes the PipeWire node of a ScreenCast stream from the signal that announces it.
class StreamNodeReceiver final : public QObject {
    Q_OBJECT
public:
    explicit StreamNodeReceiver(unsigned& node) : m_node(node) {}
public slots:
    void added(uint node) { m_node = node; }

private:
    unsigned& m_node;
};

std::optional<QString> MutterDesktop::start(const DesktopOutput& output) {
    m_output = output;
    if (output.scale != 1) {
        // At scale 2 its software rendering here is too slow for the transfer's time-out.
        return QStringLiteral("mutter test skipped: it runs at scale 1 only");
    }
    if (const std::optional<QString> whyNot = prepare(
            QStringLiteral("mutter"),
            {QStringLiteral("mutter"), QStringLiteral("dbus-daemon"), QStringLiteral("pipewire"),
             QStringLiteral("wireplumber"), QStringLiteral("gst-launch-1.0")})) {
        return whyNot;
    }
    if (const std::optional<QString> why = startSessionBus()) {
        return why;
    }
    startProcess(QStringLiteral("pipewire"), {}, mutterEnvironment(),
                 QStringLiteral("pipewire.log"));
    startProcess(QStringLiteral("wireplumber"), {}, mutterEnvironment(),
                 QStringLiteral("wireplumber.log"));
    startProcess(QStringLiteral("mutter"),
                 {QStringLiteral("--headless"), QStringLiteral("--wayland"),
                  QStringLiteral("--no-x11"), QStringLiteral("--virtual-monitor"),
                  QStringLiteral("%1x%2").arg(output.pixels.width()).arg(output.pixels.height())},
                 mutterEnvironment(), QStringLiteral("mutter.log"));
    const bool opened = waitForWaylandSocket();
    const bool served = WaitUntil(
        [this] {
            return bus().interface()->isServiceRegistered(kRemoteDesktop) &&
                   bus().interface()->isServiceRegistered(kScreenCast);
        },
        kStartDeadline);
    if (!opened || !served) {
        ADD_FAILURE() << "mutter did not start";
        return QStringLiteral("mutter did not start");
    }
    return startRemoteDesktop();
}

std::optional<MutterDesktop::MonitorStream>
MutterDesktop::recordMonitor(const QVariantMap& sessionProperties,
                             const std::function<void(const QString& session)>& start) {
    MonitorStream recorded;
    recorded.session = call(kScreenCast, QStringLiteral("/org/gnome/Mutter/ScreenCast"),
                            kScreenCast, QStringLiteral("CreateSession"), {sessionProperties})
                           .arguments()
                           .value(0)
                           .value<QDBusObjectPath>()
                           .path();
    recorded.stream =
        call(kScreenCast, recorded.session, kScreenCastSession, QStringLiteral("RecordMonitor"),
             {QString(), QVariantMap{{QStringLiteral("cursor-mode"), kCursorHidden}}})
            .arguments()
            .value(0)
            .value<QDBusObjectPath>()
            .path();
    StreamNodeReceiver receiver(recorded.node);
    bus().connect(kScreenCast, recorded.stream, kScreenCast + QStringLiteral(".Stream"),
                  QStringLiteral("PipeWireStreamAdded"), &receiver, SLOT(added(uint)));
    start(recorded.session);
    // The signal arrives through the test's event loop.
    if (!WaitUntil([&] { return recorded.node != 0; }, kStartDeadline, WhileWaiting::RunEvents)) {
        ADD_FAILURE() << "mutter's screen cast did not start";
        return std::nullopt;
    }
    return recorded;
}

std::optional<QString> MutterDesktop::startRemoteDesktop() {
    m_remoteDesktop = call(kRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                           kRemoteDesktop, QStringLiteral("CreateSession"))
                          .arguments()
                          .value(0)
                          .value<QDBusObjectPath>()
                          .path();
    const QDBusMessage id =
        call(kRemoteDesktop, m_remoteDesktop, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {kRemoteDesktopSession, QStringLiteral("SessionId")});
    const QString sessionId = id.arguments().value(0).value<QDBusVariant>().variant().toString();
    // Absolute pointer positions are given in this stream's pixels; starting the remote
    // desktop starts its screen cast too.
    const std::optional<MonitorStream> stream = recordMonitor(
        {{QStringLiteral("remote-desktop-session-id"), sessionId}}, [this](const QString&) {
            call(kRemoteDesktop, m_remoteDesktop, kRemoteDesktopSession, QStringLiteral("Start"));
        });
    if (!stream) {
        return QStringLiteral("no screen cast");
    }
    m_stream = stream->stream;
    // The remote-desktop pointer drops the first click that follows its start: a motion
    // first makes it ready.
    pointer({1, 1}, false);
    return std::nullopt;
}

QProcessEnvironment MutterDesktop::mutterEnvironment() const {
    QProcessEnvironment environment = sessionEnvironment();
    // mutter's settings stay in memory, not in the test user's dconf database.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return environment;
}

QImage MutterDesktop::screenshot() {
    // A stream's frames come with the screen's changes, and a consumer that joins a stream
    // gets the frame it last sent, however old: a screen cast of its own for each screenshot
    // starts with the screen as it is.
    const std::optional<MonitorStream> stream = recordMonitor({}, [this](const QString& session) {
        call(kScreenCast, session, kScreenCastSession, QStringLiteral("Start"));
    });
    if (!stream) {
        return {};
    }
    // One raw frame, as the screen's pixels lie in memory: no encoding to wait for.
    const QString file = path(QStringLiteral("screenshot.raw"));
    QFile::remove(file);
    const std::optional<QByteArray> ran =
        runProcess(QStringLiteral("gst-launch-1.0"),
                   {QStringLiteral("-q"), QStringLiteral("pipewiresrc"),
                    QStringLiteral("path=%1").arg(stream->node), QStringLiteral("num-buffers=1"),
                    QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
                    QStringLiteral("video/x-raw,format=BGRx"), QStringLiteral("!"),
                    QStringLiteral("filesink"), QStringLiteral("location=") + file},
                   mutterEnvironment());
    call(kScreenCast, stream->session, kScreenCastSession, QStringLiteral("Stop"));
    QFile frame(file);
    if (!ran || !frame.open(QIODevice::ReadOnly)) {
        return {};
    }
    // BGRx is the byte order of QImage's 32-bit pixels on this little-endian machine.
    const QByteArray pixels = frame.readAll();
    const QSize size = m_output.pixels;
    if (pixels.size() != qsizetype{size.width()} * size.height() * kBytesPerPixel) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), size.width(), size.height(),
                  QImage::Format_RGB32)
        .copy();
}

void MutterDesktop::pointer(QPoint pixel, bool leftButtonDown) {
    // Only what changes is sent: each call is a round trip, and a double click must stay
    // within the editor's double-click time.
    if (pixel != m_pointer) {
        call(kRemoteDesktop, m_remoteDesktop, kRemoteDesktopSession,
             QStringLiteral("NotifyPointerMotionAbsolute"),
             {m_stream, static_cast<double>(pixel.x()), static_cast<double>(pixel.y())});
        m_pointer = pixel;
    }
    if (leftButtonDown && !m_keyboardReady) {
        // The remote-desktop keyboard hands its first key press to the focused window inside
        // its enter event, not as a key, and takes a moment to be ready: that press is spent
        // on a Shift, before the first click, when a window has the keyboard and long before
        // a key the test means.
        m_keyboardReady = true;
        for (const bool pressed : {true, false}) {
            key({static_cast<int>(kLeftShift), 0}, pressed);
        }
    }
    if (leftButtonDown != m_buttonDown) {
        call(kRemoteDesktop, m_remoteDesktop, kRemoteDesktopSession,
             QStringLiteral("NotifyPointerButton"), {kLeftButton, leftButtonDown});
        m_buttonDown = leftButtonDown;
    }
}

void MutterDesktop::key(const DesktopKey& key, bool down) {
    call(kRemoteDesktop, m_remoteDesktop, kRemoteDesktopSession,
         QStringLiteral("NotifyKeyboardKeycode"), {static_cast<unsigned>(key.evdevCode), down});
}

#include "MutterDesktop.moc"
