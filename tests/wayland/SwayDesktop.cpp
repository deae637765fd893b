#include "SwayDesktop.h"

#include "TestSupport.h"
#include "Waiting.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kStartDeadline = 10s;
// The desktop's background colour.
constexpr QRgb kBackground = 0xff204060;

// The node of the window titled `title` in sway's tree of containers, or an empty object.
QJsonObject FindWindowNode(const QJsonObject& node, const QString& title) {
    if (node.value(QStringLiteral("name")).toString() == title &&
        node.contains(QStringLiteral("shell"))) {
        return node;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = FindWindowNode(child.toObject(), title);
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    return {};
}

} // namespace

std::optional<QString> SwayDesktop::start(const DesktopOutput& output) {
    const QString missing = MissingProgram({QStringLiteral("sway"), QStringLiteral("swaymsg"),
                                            QStringLiteral("wayvnc"), QStringLiteral("grim")});
    if (!missing.isEmpty()) {
        return QStringLiteral("sway test skipped: %1 is not installed (scripts/install-deps)")
            .arg(missing);
    }
    if (!prepareFolders()) {
        ADD_FAILURE() << "cannot prepare the desktop's folders";
        return QStringLiteral("no folders");
    }
    // Focus moves only by clicks and by the windows themselves, as the tests check.
    const QString config = path(QStringLiteral("sway.config"));
    writeFileBytes(config, QStringLiteral("output * mode %1x%2 scale %3 bg %4 solid_color\n"
                                          "xwayland disable\n"
                                          "focus_follows_mouse no\n")
                               .arg(output.pixels.width())
                               .arg(output.pixels.height())
                               .arg(output.scale)
                               .arg(QColor(kBackground).name())
                               .toUtf8());
    // sway may run as another user, whatever the test's umask.
    QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    if (!startProcess(QStringLiteral("sway"), {QStringLiteral("--config"), config},
                      compositorEnvironment(), QStringLiteral("sway.log"))) {
        ADD_FAILURE() << "sway did not start";
        return QStringLiteral("sway did not start");
    }
    m_socket = waitForWaylandSocket();
    if (m_socket.isEmpty()) {
        ADD_FAILURE() << "sway did not open its socket";
        return QStringLiteral("sway did not open its socket");
    }

    const QString vncSocket = runtimeDir() + QStringLiteral("/vnc");
    QProcessEnvironment client = compositorEnvironment();
    client.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    startProcess(QStringLiteral("wayvnc"),
                 {QStringLiteral("--unix-socket"), QStringLiteral("--keyboard=us"), vncSocket},
                 client, QStringLiteral("wayvnc.log"));
    WaitUntil([&] { return QFileInfo::exists(vncSocket); }, kStartDeadline);
    if (const std::optional<QString> why = m_vnc.connect(vncSocket)) {
        ADD_FAILURE() << "no VNC connection to sway: " << why->toStdString();
        return *why;
    }
    return std::nullopt;
}

QProcessEnvironment SwayDesktop::compositorEnvironment() const {
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("SWAYSOCK"), runtimeDir() + QStringLiteral("/sway-ipc"));
    return environment;
}

QProcessEnvironment SwayDesktop::clientEnvironment() const {
    QProcessEnvironment environment = clientBaseEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    environment.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("sway"));
    return environment;
}

QImage SwayDesktop::screenshot() {
    QProcessEnvironment environment = compositorEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    const std::optional<QByteArray> png =
        runProcess(QStringLiteral("grim"), {QStringLiteral("-")}, environment);
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

QImage SwayDesktop::emptyDesktop() {
    // The background is swaybg's, a client that starts with sway.
    QImage empty;
    WaitUntil(
        [&] {
            empty = screenshot();
            return !empty.isNull() && empty.pixel(0, 0) == kBackground;
        },
        kStartDeadline);
    return empty;
}

void SwayDesktop::pointer(QPoint pixel, bool leftButtonDown) {
    m_vnc.pointer(pixel, leftButtonDown);
}

void SwayDesktop::key(const DesktopKey& key, bool down) {
    m_vnc.key(key.keysym, down);
}

std::optional<WaylandDesktop::WindowInfo> SwayDesktop::windowInfo(const QString& title) {
    const std::optional<QByteArray> tree =
        runProcess(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")},
                   compositorEnvironment());
    if (!tree) {
        return std::nullopt;
    }
    const QJsonObject node = FindWindowNode(QJsonDocument::fromJson(*tree).object(), title);
    if (node.isEmpty()) {
        return std::nullopt;
    }
    return WindowInfo{node.value(QStringLiteral("app_id")).toString(),
                      node.value(QStringLiteral("shell")).toString() ==
                          QStringLiteral("xdg_shell")};
}
