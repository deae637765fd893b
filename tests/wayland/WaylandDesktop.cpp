/*
 * Holds the machinery shared by the test desktops: a temporary folder with a runtime folder inside
 * it, the processes started there and their logs, and the environments given to the compositor and
 * its clients. prepare checks the programs and makes the folders. After that, startProcess
 * launches long-lived processes, each logged to its own file and stopped in reverse order by the
 * destructor, and runProcess runs short ones to completion and returns their output. Each child is
 * killed when the test dies and, unless asked otherwise, runs as desktopUser. waitForWaylandSocket
 * records the compositor's socket, which clientEnvironment later hands out.
 */
#include "WaylandDesktop.h"

#include "TestSupport.h"
#include "Waiting.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kSocketDeadline = 10s;
// The ten seconds runProcess allows a command before giving up on it.
constexpr int kRunMs = 10000;
// nobody and nogroup on Debian.
constexpr uid_t kUnprivilegedUid = 65534;
constexpr gid_t kUnprivilegedGid = 65534;
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// The clients' runtime folder under the temporary folder, kept apart from runtimeDir() and left to
// the test's user.
const QString kClientRuntime = QStringLiteral("client-runtime");

} // namespace

WaylandDesktop::~WaylandDesktop() {
    // The last started first: the compositor goes after its clients.
    for (auto process = m_processes.rbegin(); process != m_processes.rend(); ++process) {
        StopProcess(**process);
    }
}

// Desktops that cannot name their windows keep this default: no information.
std::optional<WaylandDesktop::WindowInfo> WaylandDesktop::windowInfo(const QString&) {
    return std::nullopt;
}

WaylandDesktop::User WaylandDesktop::desktopUser() const {
    // Only a desktop that asks for it, run as root, switches to the unprivileged ids; any other
    // desktop runs as whoever runs the test.
    if (needsUnprivilegedUser() && ::geteuid() == 0) {
        return {kUnprivilegedUid, kUnprivilegedGid};
    }
    return {::geteuid(), ::getegid()};
}

void WaylandDesktop::prepareChild(QProcess& process, bool asTestUser) const {
    const User user = desktopUser();
    // No switch when the ids already match, as when the test is not root, nor when the caller
    // keeps the test's user, as seatd's start does.
    const bool switchUser = !asTestUser && user.uid != ::geteuid();
    // The modifier runs in the child between fork and exec; groups and gid are set before setuid,
    // since once root is dropped they can no longer be changed.
    process.setChildProcessModifier([user, switchUser] {
        // A test that crashes or is killed at its time-out takes its desktop with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A child that stays root is refused by the compositor, which then says so in its log.
        if (switchUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
            ::_exit(EXIT_FAILURE);
        }
    });
}

bool WaylandDesktop::prepareFolders() {
    // The first failing step stops the rest and gives false; the runtime folder is chowned only
    // once it exists, and narrowed to its owner after the chown.
    const User user = desktopUser();
    // The desktop's user goes through the folder to its runtime folder, which is its alone.
    return m_dir.isValid() &&
           QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeGroup |
                                                   QFile::ExeOther) &&
           QDir().mkpath(runtimeDir()) &&
           ::chown(QFile::encodeName(runtimeDir()).constData(), user.uid, user.gid) == 0 &&
           QFile::setPermissions(runtimeDir(), kOwnerOnly) && QDir().mkpath(path(kClientRuntime)) &&
           QFile::setPermissions(path(kClientRuntime), kOwnerOnly);
}

QString WaylandDesktop::logs() const {
    QString all;
    // Every *.log in the folder, in the order QDir lists them, each under a header with its name;
    // a file that cannot be opened is left out.
    for (const QString& log : QDir(m_dir.path()).entryList({QStringLiteral("*.log")})) {
        QFile file(path(log));
        if (file.open(QIODevice::ReadOnly)) {
            all += QStringLiteral("--- %1:\n%2").arg(log, QString::fromLocal8Bit(file.readAll()));
        }
    }
    return all;
}

QProcessEnvironment WaylandDesktop::clientEnvironment() const {
    // The clients run as the test's user, with a runtime folder of their own.
    QProcessEnvironment environment = baseEnvironment();
    // The clients' own runtime folder and the real home, where baseEnvironment points both at the
    // compositor's runtime folder.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(kClientRuntime));
    environment.insert(QStringLiteral("HOME"), QDir::homePath());
    // The full path that waitForWaylandSocket found; empty until it has found one.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QLatin1String(m_names.current));
    environment.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QLatin1String(m_names.session));
    return environment;
}

bool WaylandDesktop::waitForWaylandSocket() {
    return WaitUntil(
        [this] {
            const QDir folder(runtimeDir());
            // QDir::System is needed for sockets to be listed; the lock files share the prefix and
            // are passed over, so wayland-0 is taken and not wayland-0.lock.
            for (const QString& name :
                 folder.entryList({QStringLiteral("wayland-*")}, QDir::System)) {
                if (!name.endsWith(QStringLiteral(".lock"))) {
                    m_socket = folder.filePath(name);
                }
            }
            return !m_socket.isEmpty();
        },
        kSocketDeadline);
}

QString WaylandDesktop::path(const QString& name) const {
    return m_dir.filePath(name);
}

QProcessEnvironment WaylandDesktop::baseEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes what the test's own session sets, so no process of the desktop reaches the outside
    // display, bus or desktop names.
    for (const char* variable :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
          "HID_SYSROOT", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    // HOME is the runtime folder too, so the desktop's programs write their settings there and not
    // in the test user's home.
    environment.insert(QStringLiteral("HOME"), runtimeDir());
    return environment;
}

QProcess& WaylandDesktop::addProcess(const QProcessEnvironment& environment, bool asTestUser) {
    // Kept in m_processes for the destructor's reverse-order stop; the QProcess lives on the heap,
    // so the returned reference stays valid as the vector grows.
    auto& process = *m_processes.emplace_back(std::make_unique<QProcess>());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(runtimeDir());
    prepareChild(process, asTestUser);
    return process;
}

bool WaylandDesktop::startProcess(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& environment, const QString& log,
                                  bool asTestUser) {
    QProcess& process = addProcess(environment, asTestUser);
    // Output and errors go together into the log file, and standard input is the null device.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(path(log));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // True once the program is running; whether it gets ready is left to the callers to wait for.
    return process.waitForStarted();
}

std::optional<QByteArray> WaylandDesktop::runProcess(const QString& program,
                                                     const QStringList& arguments,
                                                     const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(runtimeDir());
    prepareChild(process);
    process.start(program, arguments);
    // A timeout, a crash or a nonzero exit gives nullopt, and the process goes to StopProcess
    // before returning.
    if (!process.waitForFinished(kRunMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        StopProcess(process);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

std::optional<QString> WaylandDesktop::prepare(const QString& name, const QStringList& programs) {
    for (const QString& program : programs) {
        // A missing program is a skip, not a failure; only failing to make the folders fails the
        // test.
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return QStringLiteral("%1 test skipped: %2 is not installed (scripts/install-deps)")
                .arg(name, program);
        }
    }
    if (!prepareFolders()) {
        ADD_FAILURE() << "cannot prepare the desktop's folders";
        return QStringLiteral("no folders");
    }
    return std::nullopt;
}
