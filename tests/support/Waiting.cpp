#include "Waiting.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void PassTime(std::chrono::milliseconds time, WhileWaiting between) {
    if (between == WhileWaiting::Sleep) {
        std::this_thread::sleep_for(time);
        return;
    }
    // Handles every event that comes within the whole of `time`: only the timer ends the loop.
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Looks at `condition` until it gives `until` or `time` has passed; returns its last answer.
bool LookUntil(const std::function<bool()>& condition, bool until, std::chrono::milliseconds time,
               WhileWaiting between) {
    const Clock::time_point end = Clock::now() + time;
    for (;;) {
        const bool holds = condition();
        const Clock::time_point now = Clock::now();
        if (holds == until || now >= end) {
            return holds;
        }
        PassTime(std::min(kWaitPollPeriod, std::chrono::ceil<std::chrono::milliseconds>(end - now)),
                 between);
    }
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
               WhileWaiting between) {
    return LookUntil(condition, true, deadline, between);
}

bool HoldsFor(const std::function<bool()>& condition, std::chrono::milliseconds duration,
              WhileWaiting between) {
    return LookUntil(condition, false, duration, between);
}
