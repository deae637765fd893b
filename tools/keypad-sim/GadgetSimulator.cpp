/*
 * Runs the keypad as a USB gadget. A GadgetSimulator builds the gadget, an event log and a
 * responder, then opens the programming node for reading and the keyboard node for writing. run()
 * polls a signalfd and the programming node, with a timeout set by the responder's next due
 * acknowledgement. Each pass drains every waiting output report into the responder and types each
 * acknowledgement that has come due as a key press and release. Signals unplug or replug the
 * gadget or end the loop, and the stored macros are then listed.
 */
#include "tools/keypad-sim/GadgetSimulator.h"

#include "tools/keypad-sim/KeypadGadget.h"
#include "tools/keypad-sim/KeypadResponder.h"

#include "device/BootKeyboard.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <span>
#include <stdexcept>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Larger than the report window, so an oversized report arrives at its true length and is flagged,
// instead of being cut down to look right.
constexpr std::size_t kReadBytes = 64; // more than a report, so that a longer one shows
constexpr int kKeyboardWaitMs = 2000;  // for the computer to take a keyboard report

class GadgetSimulator {
public:
    // Members are built in declaration order, so m_gadget exists before both nodes are opened from
    // its paths. m_events exists before m_responder, which is given it. Destruction runs in
    // reverse, so the nodes close before the gadget is removed.
    explicit GadgetSimulator(const SimulatorOptions& options)
        : m_gadget(kConfigfsGadgetsDir, options.usbVersion, options.udc),
          m_events(options.eventsFile, SimClock::now()),
          m_responder(options.ackPolicy, options.ackDelay, m_events),
          m_reports(::open(m_gadget.programmingNode().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          m_keyboard(::open(m_gadget.keyboardNode().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {
        Require(m_reports.get() >= 0, "cannot read " + m_gadget.programmingNode());
        Require(m_keyboard.get() >= 0, "cannot write " + m_gadget.keyboardNode());
    }

    int run() {
        // signalfd only receives signals that stay blocked, which RunGadgetKeypad arranges around
        // the whole run.
        const sigset_t handled = HandledSignals();
        const UniqueFd signalFd(
            Checked(::signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC), "cannot take signals"));
        Say("keypad gadget " + m_gadget.dir() + " on " + m_gadget.udc() + ": programming node " +
            m_gadget.programmingNode() + ", keyboard node " + m_gadget.keyboardNode());
        m_events.add("ready", m_gadget.dir() + " " + m_gadget.udc());

        std::array<pollfd, 2> watched = {
            {{signalFd.get(), POLLIN, 0}, {m_reports.get(), POLLIN, 0}}};
        while (!stopRequested(signalFd.get())) {
            // The result of poll is not checked beyond errors: both readReports and takeDueAcks
            // return at once when there is nothing for them to do.
            if (::poll(watched.data(), watched.size(), m_responder.msUntilNextAck()) < 0 &&
                errno != EINTR) {
                Require(false, "poll");
            }
            readReports();
            for (const AckKey key : m_responder.takeDueAcks()) {
                type(key);
            }
        }
        m_responder.sayStoredMacros();
        return 0;
    }

private:
    // Takes the signals: SIGUSR1 unplugs the keypad from the computer and SIGUSR2 plugs it
    // back in; true for one that asks the simulator to stop.
    bool stopRequested(int signalFd) {
        signalfd_siginfo info;
        bool stop = false;
        // Reads until the non-blocking read comes up short, so one wakeup handles every queued
        // signal.
        while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGUSR1) {
                m_gadget.unplug();
                m_events.add("unplugged");
                Say("keypad unplugged");
            } else if (info.ssi_signo == SIGUSR2) {
                m_gadget.plugIn();
                m_events.add("plugged");
                Say("keypad plugged in");
            } else {
                // SIGCHLD never stops the loop; any other handled signal does, and stop stays true
                // once set.
                stop = stop || info.ssi_signo != SIGCHLD;
            }
        }
        return stop;
    }

    // Each read gives one report as the controller received it.
    void readReports() {
        std::array<std::uint8_t, kReadBytes> bytes;
        ssize_t count;
        // Ends on -1 (EAGAIN) once the non-blocking node has no more reports.
        while ((count = ::read(m_reports.get(), bytes.data(), bytes.size())) > 0) {
            const auto received = std::span(bytes).first(static_cast<std::size_t>(count));
            m_events.add("report", HexBytes(received));
            // A wrong-size report is logged as received, then dropped before the responder sees
            // it.
            if (received.size() != kReportWindowBytes) {
                const std::string problem = "report of " + std::to_string(received.size()) +
                                            " bytes, not " + std::to_string(kReportWindowBytes) +
                                            ": dropped";
                Complain(problem);
                m_events.add("problem", problem);
                continue;
            }
            // Byte 0 holds the report ID the kernel stripped and stays 0. The 32 received bytes go
            // to report[1] through report[32].
            KeypadReport report{}; // report ID 0, then the data
            std::copy(received.begin(), received.end(), report.begin() + 1);
            m_responder.receive(report);
        }
    }

    void type(AckKey key) {
        const BootKeyboardReport press =
            BootKeyboardKeysHeld({key == AckKey::A ? kUsageKeyA : kUsageKeyB});
        // && skips the release when the press was not taken, and the responder hears of the key
        // only when both reports were handed over.
        if (send(press) && send(BootKeyboardKeysHeld({}))) {
            m_responder.typed(key);
        }
    }

    // Hands one keyboard report to the controller; the computer fetches it when it polls.
    bool send(const BootKeyboardReport& report) {
        // Waits up to kKeyboardWaitMs for room on the non-blocking node. Only a write of the whole
        // report counts as sent.
        pollfd writable{m_keyboard.get(), POLLOUT, 0};
        if (::poll(&writable, 1, kKeyboardWaitMs) == 1 &&
            ::write(m_keyboard.get(), report.data(), report.size()) ==
                static_cast<ssize_t>(report.size())) {
            return true;
        }
        const std::string problem = "the computer did not take a keyboard report: "
                                    "acknowledgement not typed";
        Complain(problem);
        m_events.add("problem", problem);
        return false;
    }

    KeypadGadget m_gadget;
    EventLog m_events;
    KeypadResponder m_responder;
    UniqueFd m_reports;
    UniqueFd m_keyboard;
};

} // namespace

int RunGadgetKeypad(const SimulatorOptions& options) {
    // The simulator is a temporary: removing the gadget and closing its nodes happen when run()
    // returns, still inside the wrapper.
    return RunWithSignalsBlocked([&] { return GadgetSimulator(options).run(); });
}
