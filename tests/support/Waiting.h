#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Waiting for what another process, the kernel or the program's own timers bring about, where
// real time passes (the end-to-end, real-kernel and packaging tests): a condition is looked at
// again and again until it holds or a deadline passes, never read once after a fixed sleep.

// What passes the time between two looks at a condition.
enum class WhileWaiting : std::uint8_t {
    // The test's thread sleeps: the work is done by other processes (or the kernel).
    Sleep,
    // The test's own Qt event loop runs: timers fire and input arrives, for a program that runs
    // in the test's process.
    RunEvents,
};

// How long the test waits between two looks at a condition.
inline constexpr std::chrono::milliseconds kWaitPollPeriod{20};

// Looks at `condition` until it holds or `deadline` (from now) has passed, at least once and
// once more at the deadline. Returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
               WhileWaiting between = WhileWaiting::Sleep);

// For what must not happen: looks at `condition` throughout `duration` (from now), at least
// once and once more at its end. Returns false as soon as it does not hold, true when it held
// at every look.
bool HoldsFor(const std::function<bool()>& condition, std::chrono::milliseconds duration,
              WhileWaiting between = WhileWaiting::Sleep);
