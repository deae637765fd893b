/*
 * Shared helpers: errno-based failures become exceptions, readable output lines and problems are
 * written, timestamped events go to an optional file, and the handled signals are blocked so they
 * can be taken through a signalfd.
 */
#include "tools/keypad-sim/SimulatorCommon.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr std::array<int, 6> kHandledSignals = {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2};
constexpr int kFailed = 1;
} // namespace

void Require(bool ok, const std::string& what) {
    if (!ok) {
        // errno is read only here, so Require must follow the failing call before anything else
        // can change errno.
        throw std::runtime_error(what + ": " + std::strerror(errno));
    }
}

int Checked(int result, const std::string& what) {
    Require(result >= 0, what);
    // Returning the result lets a file descriptor be checked and kept in one expression.
    return result;
}

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    // Flushed at once so a program reading the pipe sees a line, such as the HID_SYSROOT one,
    // without waiting for a buffer to fill.
    std::fflush(stdout);
}

void Complain(const std::string& line) {
    std::fputs(("padprog-keypad-sim: " + line + "\n").c_str(), stderr);
}

EventLog::EventLog(const std::filesystem::path& file, SimClock::time_point start) : m_start(start) {
    if (!file.empty()) {
        // The "w" mode empties an existing file.
        m_file.reset(std::fopen(file.c_str(), "w"));
        Require(m_file != nullptr, "cannot write " + file.string());
    }
}

void EventLog::add(std::string_view event, std::string_view fields) {
    if (!m_file) {
        return;
    }
    // The count is truncated, so 1.9 ms since start is logged as 1.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(SimClock::now() - m_start).count();
    std::string line = std::to_string(ms) + " " + std::string(event);
    if (!fields.empty()) {
        line += " " + std::string(fields);
    }
    std::fputs((line + "\n").c_str(), m_file.get());
    std::fflush(m_file.get());
}

sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kHandledSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

int RunWithSignalsBlocked(const std::function<int()>& simulate) {
    const sigset_t handled = HandledSignals();
    ::sigprocmask(SIG_BLOCK, &handled, nullptr);
    try {
        return simulate();
    } catch (const std::exception& error) {
        Complain(error.what());
        return kFailed;
    }
}
