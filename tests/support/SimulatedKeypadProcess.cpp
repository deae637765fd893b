/*
 * Runs the keypad simulator as a child process and talks to it through files and signals. The
 * constructor starts it with its device tree and events file in a temporary directory, then waits
 * for a "ready" event. events() rereads the whole events file on each call. unplug and plugIn send
 * a signal and wait for the count of the matching event to grow. The destructor stops the process.
 */
#include "SimulatedKeypadProcess.h"

#include "TestSupport.h"
#include "Waiting.h"

#include <QFile>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>

namespace {

using namespace std::chrono_literals;

constexpr auto kReadyDeadline = 10s;
constexpr auto kPlugDeadline = 10s;

} // namespace

SimulatedKeypadProcess::SimulatedKeypadProcess(const QString& program, const QStringList& options) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DISPLAY is removed so the simulator runs without an X display.
    environment.remove(QStringLiteral("DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("out")));
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("err")));
    m_process.start(program, QStringList(options)
                                 << QStringLiteral("--dir") << root() << QStringLiteral("--events")
                                 << m_dir.filePath(QStringLiteral("events")));
    // When the program cannot start, m_ready stays false and the wait is skipped.
    if (!m_process.waitForStarted()) {
        return;
    }
    WaitUntil(
        [this] {
            m_ready = !events({QStringLiteral("ready")}).isEmpty();
            // The wait also ends once the process has stopped, so a simulator that exits early
            // does not hold the test for the full ten seconds.
            return m_ready || m_process.state() != QProcess::Running;
        },
        kReadyDeadline);
}

SimulatedKeypadProcess::~SimulatedKeypadProcess() {
    StopProcess(m_process);
}

QStringList SimulatedKeypadProcess::events(const QStringList& kinds) const {
    QFile file(m_dir.filePath(QStringLiteral("events")));
    QStringList kept;
    if (!file.open(QIODevice::ReadOnly)) {
        return kept;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        // "<ms> <kind> [<fields>]"
        const QString event = QString::fromLatin1(line).section(u' ', 1);
        if (kinds.contains(event.section(u' ', 0, 0))) {
            kept << event;
        }
    }
    return kept;
}

bool SimulatedKeypadProcess::unplug() {
    return signalAndWaitFor(SIGUSR1, QStringLiteral("unplugged"));
}

bool SimulatedKeypadProcess::plugIn() {
    return signalAndWaitFor(SIGUSR2, QStringLiteral("plugged"));
}

bool SimulatedKeypadProcess::signalAndWaitFor(int signal, const QString& event) {
    // The count is taken before the signal, so an earlier event of the same kind is not taken as
    // the answer. A stopped process or a failed kill returns false at once.
    const qsizetype before = events({event}).size();
    if (m_process.state() != QProcess::Running ||
        ::kill(static_cast<pid_t>(m_process.processId()), signal) != 0) {
        return false;
    }
    return WaitUntil([&] { return events({event}).size() > before; }, kPlugDeadline);
}
