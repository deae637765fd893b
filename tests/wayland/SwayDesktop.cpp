/*
 * Starts sway headless for the tests, with input from wayvnc or from a uinput pointer that sway
 * reads through libinput and a seat from seatd, and inspects it with grim and swaymsg. start
 * checks the programs and makes the folders; for MachineDevices it makes the pointer and starts
 * seatd first, then writes sway's config, launches sway with compositorEnvironment and waits for
 * its Wayland socket. For VirtualDevices it then starts wayvnc on that socket and connects m_vnc
 * to it. pointer and key go to whichever of m_vnc and m_uinput the Input chose.
 */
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
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kStartDeadline = 10s;
// Where seatd serves its seat: its only place.
constexpr const char* kSeatdSocket = "/run/seatd.sock";
// The desktop's background colour.
constexpr QRgb kBackground = 0xff204060;

// The node of the window titled `title` in sway's tree of containers, or an empty object.
QJsonObject FindWindowNode(const QJsonObject& node, const QString& title) {
    // Only a node with a shell key counts, so a container that merely shares the title is passed
    // over.
    if (node.value(QStringLiteral("name")).toString() == title &&
        node.contains(QStringLiteral("shell"))) {
        return node;
    }
    // Depth first, tiled children before floating ones; the first match in that order is returned,
    // so of two windows with one title the tiled one is found.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = FindWindowNode(child.toObject(), title);
            if (!found.isEmpty()) {
                return found;
            }
        }
    }
    // An empty object, which windowInfo reads as no such window.
    return {};
}

} // namespace

std::optional<QString> SwayDesktop::start(const DesktopOutput& output) {
    // Checked before prepare, so a run that is not root skips without making folders or recording
    // a failure.
    if (m_input == Input::MachineDevices && ::geteuid() != 0) {
        return QStringLiteral("sway test skipped: seatd, which gives sway its seat, needs root");
    }
    // The last program depends on the input: wayvnc for VirtualDevices, seatd for MachineDevices;
    // a missing one makes the test skip rather than fail.
    if (const std::optional<QString> whyNot =
            prepare(QStringLiteral("sway"),
                    {QStringLiteral("sway"), QStringLiteral("swaymsg"), QStringLiteral("grim"),
                     m_input == Input::VirtualDevices ? QStringLiteral("wayvnc")
                                                      : QStringLiteral("seatd")})) {
        return whyNot;
    }
    // Unlike the checks above, a failure here is recorded as a test failure before it is returned.
    if (m_input == Input::MachineDevices) {
        if (const std::optional<QString> why = startMachineInput(output)) {
            ADD_FAILURE() << why->toStdString();
            return why;
        }
    }
    // Focus moves only by clicks and by the windows themselves, as the tests check.
    const QString config = path(QStringLiteral("sway.config"));
    // The mode is in pixels and the scale divides it: an output of 1920x1080 at scale 2 gives
    // "output * mode 1920x1080 scale 2 bg" followed by kBackground's #rrggbb name, a logical size
    // of 960x540.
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
    // Started without asTestUser, so sway runs as desktopUser(), the unprivileged user when the
    // test is root.
    if (!startProcess(QStringLiteral("sway"), {QStringLiteral("--config"), config},
                      compositorEnvironment(), QStringLiteral("sway.log"))) {
        ADD_FAILURE() << "sway did not start";
        return QStringLiteral("sway did not start");
    }
    if (!waitForWaylandSocket()) {
        ADD_FAILURE() << "sway did not open its socket";
        return QStringLiteral("sway did not open its socket");
    }
    // MachineDevices needs no VNC: the pointer goes through the uinput device and keys through the
    // machine's keyboards.
    if (m_input == Input::MachineDevices) {
        return std::nullopt;
    }

    const QString vncSocket = runtimeDir() + QStringLiteral("/vnc");
    // wayvnc is a Wayland client of sway, so it gets sway's environment plus the socket that
    // waitForWaylandSocket found.
    QProcessEnvironment client = compositorEnvironment();
    client.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket());
    startProcess(QStringLiteral("wayvnc"),
                 {QStringLiteral("--unix-socket"), QStringLiteral("--keyboard=us"), vncSocket},
                 client, QStringLiteral("wayvnc.log"));
    // The connect below tries once, so wayvnc's socket is waited for first; a socket that never
    // comes shows up as connect's error.
    WaitUntil([&] { return QFileInfo::exists(vncSocket); }, kStartDeadline);
    if (const std::optional<QString> why = m_vnc.connect(vncSocket)) {
        ADD_FAILURE() << "no VNC connection to sway: " << why->toStdString();
        return *why;
    }
    return std::nullopt;
}

// Returns a reason without recording a failure; start records it.
std::optional<QString> SwayDesktop::startMachineInput(const DesktopOutput& output) {
    // Made before sway starts, so that libinput finds a pointer among the devices it starts
    // with. Its range, the output's pixels, maps onto the whole output whatever its scale.
    if (const std::optional<QString> why =
            m_uinput.create(QLatin1String(kPointerName), output.pixels)) {
        return why;
    }
    // seatd opens the input devices for sway's user, who owns the seat's socket. Without a
    // virtual terminal to switch, as in a machine whose console is a serial line.
    const User user = desktopUser();
    // seatd takes names, not ids, for its user and group, so the desktop user's ids are looked up
    // in the account databases.
    const passwd* account = ::getpwuid(user.uid);
    const group* group = ::getgrgid(user.gid);
    if (account == nullptr || group == nullptr) {
        return QStringLiteral("no name for the desktop's user %1:%2").arg(user.uid).arg(user.gid);
    }
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("SEATD_VTBOUND"), QStringLiteral("0"));
    // asTestUser keeps seatd as the test's own user, root here; it counts as started only once its
    // socket exists at the fixed path.
    if (!startProcess(QStringLiteral("seatd"),
                      {QStringLiteral("-u"), QString::fromLocal8Bit(account->pw_name),
                       QStringLiteral("-g"), QString::fromLocal8Bit(group->gr_name)},
                      environment, QStringLiteral("seatd.log"), /*asTestUser=*/true) ||
        !WaitUntil([] { return QFileInfo::exists(QLatin1String(kSeatdSocket)); }, kStartDeadline)) {
        return QStringLiteral("seatd did not start");
    }
    return std::nullopt;
}

// Rebuilt on each call from the same runtime folder, so screenshot and swaymsg get the SWAYSOCK
// path that sway was started with.
QProcessEnvironment SwayDesktop::compositorEnvironment() const {
    QProcessEnvironment environment = baseEnvironment();
    // pixman makes wlroots render in software, so nothing needs a GPU.
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("SWAYSOCK"), runtimeDir() + QStringLiteral("/sway-ipc"));
    if (m_input == Input::VirtualDevices) {
        // The headless backend alone: the only input is what wayvnc sends through the
        // virtual-device protocols.
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    } else {
        // Not WLR_LIBINPUT_NO_DEVICES: with it, wlroots leaves the devices libinput starts
        // with unread until some later input event.
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless,libinput"));
        // libseat is pointed at seatd and its socket instead of choosing a seat backend of its
        // own.
        environment.insert(QStringLiteral("LIBSEAT_BACKEND"), QStringLiteral("seatd"));
        environment.insert(QStringLiteral("SEATD_SOCK"), QLatin1String(kSeatdSocket));
    }
    return environment;
}

// A null image when grim fails or overruns runProcess's time limit; QImage::fromData also gives a
// null image for data it cannot read.
QImage SwayDesktop::screenshot() {
    QProcessEnvironment environment = compositorEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket());
    // Uncompressed: PNG's compression takes most of a screenshot's time.
    const std::optional<QByteArray> ppm =
        runProcess(QStringLiteral("grim"),
                   {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")}, environment);
    return ppm ? QImage::fromData(*ppm, "PPM") : QImage();
}

QImage SwayDesktop::emptyDesktop() {
    // The background is swaybg's, a client that starts with sway.
    QImage empty;
    WaitUntil(
        [&] {
            empty = screenshot();
            // A null screenshot counts as not yet; after the deadline the last screenshot is
            // returned as it is, whether or not its corner matches.
            return !empty.isNull() && empty.pixel(0, 0) == kBackground;
        },
        kStartDeadline);
    return empty;
}

void SwayDesktop::pointer(QPoint pixel, bool leftButtonDown) {
    if (m_input == Input::VirtualDevices) {
        m_vnc.pointer(pixel, leftButtonDown);
    } else {
        m_uinput.pointer(pixel, leftButtonDown);
    }
}

void SwayDesktop::key(const DesktopKey& key, bool down) {
    if (m_input == Input::VirtualDevices) {
        m_vnc.key(key.keysym, down);
    } else {
        // MachineDevices makes only a pointer, so there is no device to type on; the call fails
        // the test and sends nothing.
        ADD_FAILURE() << "keys come from the machine's own keyboards";
    }
}

std::optional<QByteArray> SwayDesktop::swaymsg(const QString& type) {
    // -r prints raw JSON for the callers to parse; nullopt whenever swaymsg fails or overruns its
    // time.
    return runProcess(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), type},
                      compositorEnvironment());
}

std::optional<WaylandDesktop::WindowInfo> SwayDesktop::windowInfo(const QString& title) {
    const std::optional<QByteArray> tree = swaymsg(QStringLiteral("get_tree"));
    if (!tree) {
        return std::nullopt;
    }
    // Output that is not a JSON object gives an empty object here, so no window is found.
    const QJsonObject node = FindWindowNode(QJsonDocument::fromJson(*tree).object(), title);
    if (node.isEmpty()) {
        return std::nullopt;
    }
    // True for xdg_shell windows, false for any other shell sway reports.
    return WindowInfo{node.value(QStringLiteral("app_id")).toString(),
                      node.value(QStringLiteral("shell")).toString() ==
                          QStringLiteral("xdg_shell")};
}

std::optional<QStringList> SwayDesktop::inputDevices() {
    const std::optional<QByteArray> inputs = swaymsg(QStringLiteral("get_inputs"));
    if (!inputs) {
        return std::nullopt;
    }
    QStringList names;
    // A reply that is not a JSON array yields an empty list rather than nullopt.
    for (const QJsonValue input : QJsonDocument::fromJson(*inputs).array()) {
        names << input.toObject().value(QStringLiteral("name")).toString();
    }
    return names;
}
