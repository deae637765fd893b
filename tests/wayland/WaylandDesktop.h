#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

// A Wayland desktop started by a test: a headless compositor with one output, the input path
// the test drives it through and the way it takes screenshots. Real time passes: every wait
// has a deadline. Everything it started ends with the object.

// A key as the tests type it: its Linux input (evdev) code and the X keysym of its letter on
// a US layout, for input paths that take the one or the other.
struct DesktopKey {
    int evdevCode;
    std::uint32_t keysym;
};
inline constexpr DesktopKey kKeyA{30, 0x61};
inline constexpr DesktopKey kKeyB{48, 0x62};

struct DesktopOutput {
    QSize pixels; // the output's size in its own pixels
    int scale;    // the output's scale: a window's pixel is scale x scale output pixels
};

class WaylandDesktop {
public:
    // The desktop's names as its session gives them to its programs: XDG_CURRENT_DESKTOP and
    // XDG_SESSION_DESKTOP.
    struct DesktopNames {
        const char* current;
        const char* session;
    };

    explicit WaylandDesktop(const DesktopNames& names) : m_names(names) {}
    virtual ~WaylandDesktop();

    // Starts the compositor, its input path and its screenshots. nullopt once it all runs;
    // else one line saying why not: why it cannot run here, for a test to skip with, or, after
    // a test failure it has added, what failed.
    virtual std::optional<QString> start(const DesktopOutput& output) = 0;

    // What a program needs in its environment to be a client of this desktop, set as the
    // desktop's session would set it.
    virtual QProcessEnvironment clientEnvironment() const;

    // The whole output as it shows now, in output pixels; a null image when that failed.
    virtual QImage screenshot() = 0;
    // The output as it shows without any window, once the desktop has drawn its background.
    virtual QImage emptyDesktop() = 0;

    // The pointer at output pixel `pixel`, the left button held down or not.
    virtual void pointer(QPoint pixel, bool leftButtonDown) = 0;
    virtual void key(const DesktopKey& key, bool down) = 0;

    // The compositor's own account of the window titled `title`: its app id, and whether it
    // is a native Wayland client. nullopt where the compositor does not tell.
    struct WindowInfo {
        QString appId;
        bool nativeWayland = false;
    };
    virtual std::optional<WindowInfo> windowInfo(const QString& title);

    // What the desktop's processes wrote, for a failed test's report.
    QString logs() const;

protected:
    // Starts `program` as one of the desktop's processes, as the user desktopUser() names,
    // its standard output and error into `log` in the desktop's folder. False (with the
    // reason in the log) when it did not start.
    // `asTestUser` keeps the test's own user instead (a daemon that needs root).
    bool startProcess(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, const QString& log,
                      bool asTestUser = false);
    // A process of the desktop's, not yet started, that runs in `environment` as startProcess()
    // runs one; its channels are the caller's to set.
    QProcess& addProcess(const QProcessEnvironment& environment, bool asTestUser = false);
    // Runs `program` as the desktop's user to its end; its standard output, or nullopt when
    // it failed.
    std::optional<QByteArray> runProcess(const QString& program, const QStringList& arguments,
                                         const QProcessEnvironment& environment);
    QString path(const QString& name) const;
    // An environment for the desktop's processes: the test's, without any display, with the
    // desktop's runtime folder.
    QProcessEnvironment baseEnvironment() const;
    QString runtimeDir() const { return path(QStringLiteral("runtime")); }
    // Waits for the compositor's Wayland socket in the runtime folder; whether it came.
    bool waitForWaylandSocket();
    // The compositor's Wayland socket, an absolute path, once waitForWaylandSocket() found it.
    const QString& waylandSocket() const { return m_socket; }
    // Prepares the start of the desktop called `name` (in its messages), which runs
    // `programs`: nullopt once they are all installed and the desktop's folders are made;
    // else a line to skip with, or, after a test failure, what failed.
    std::optional<QString> prepare(const QString& name, const QStringList& programs);

    // The user the compositor runs as: the test's own, or an unprivileged one where the test
    // runs as root (CI does), since some compositors refuse root.
    struct User {
        uid_t uid;
        gid_t gid;
    };
    virtual bool needsUnprivilegedUser() const { return false; }
    User desktopUser() const;

private:
    // Makes the desktop's runtime folder (owned by desktopUser()) and its clients'.
    bool prepareFolders();
    // The desktop's processes run as desktopUser() (unless `asTestUser`) and end with the
    // test's process.
    void prepareChild(QProcess& process, bool asTestUser = false) const;

    DesktopNames m_names;
    QTemporaryDir m_dir;
    QString m_socket;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
