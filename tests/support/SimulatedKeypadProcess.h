#pragma once

#include "device/HidRoots.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The simulated keypad (padprog-keypad-sim at `program`) as a process of its own, its device
// tree in a temporary directory. It runs without an X display, so it acknowledges through its
// keyboard node only. Real time passes: every wait has a deadline.
class SimulatedKeypadProcess {
public:
    // Starts the simulator with `options` (besides --dir and --events) and waits until it
    // reads its programming node; ready() tells whether it did.
    SimulatedKeypadProcess(const QString& program, const QStringList& options = {});
    ~SimulatedKeypadProcess();
    SimulatedKeypadProcess(const SimulatedKeypadProcess&) = delete;
    SimulatedKeypadProcess& operator=(const SimulatedKeypadProcess&) = delete;

    bool ready() const { return m_ready; }
    // The directory to set HID_SYSROOT to.
    QString root() const { return m_dir.filePath(QStringLiteral("tree")); }
    HidRoots roots() const { return HidRootsUnder(root().toStdString()); }
    QString keyboardNode() const { return root() + QStringLiteral("/dev/hidraw0"); }
    QString programmingNode() const { return root() + QStringLiteral("/dev/hidraw1"); }

    // The simulator's events of the kinds `kinds`, "<kind> <fields>" each, in order.
    QStringList events(const QStringList& kinds) const;

    // Unplugs the keypad (SIGUSR1) or plugs it in (SIGUSR2) and waits until the simulator says
    // it did; false when it did not in time.
    bool unplug();
    bool plugIn();

private:
    bool signalAndWaitFor(int signal, const QString& event);

    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_ready = false;
};
