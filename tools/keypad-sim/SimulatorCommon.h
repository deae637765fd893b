#pragma once

// What both ways of playing the keypad share: file descriptors and failed system calls, the
// simulator's output lines and its machine-readable record of events, the signals it ends on.

#include "platform/linux/UniqueFd.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

using SimClock = std::chrono::steady_clock;

// Throws a std::runtime_error naming `what` and the system's reason (errno) unless `ok`.
void Require(bool ok, const std::string& what);

// `result` of a system call that returns -1 on failure (see Require).
int Checked(int result, const std::string& what);

// A readable line on standard output, flushed.
void Say(const std::string& line);

// A problem on standard error, prefixed with the simulator's name.
void Complain(const std::string& line);

// The machine-readable record of events, one flushed line each: "<ms since start> <event>
// [<fields>]". With an empty file name nothing is recorded. Throws std::runtime_error when the
// file cannot be written.
class EventLog {
public:
    EventLog(const std::filesystem::path& file, SimClock::time_point start);
    void add(std::string_view event, std::string_view fields = {});

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_file;
    SimClock::time_point m_start;
};

// SIGINT, SIGTERM, SIGHUP (stop), SIGCHLD (a command ended), SIGUSR1 (unplug the keypad) and
// SIGUSR2 (plug it in): blocked from the start and taken through a signalfd, so that no signal
// ends the simulator before it has tidied up.
sigset_t HandledSignals();

// Runs `simulate` with the handled signals blocked from the start (it takes them through a
// signalfd), so that no signal ends the simulator before it has tidied up. Returns its exit
// status; an exception it throws is reported on standard error and gives 1.
int RunWithSignalsBlocked(const std::function<int()>& simulate);
