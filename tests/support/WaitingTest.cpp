// The waits of the tests where real time passes: they must look until the deadline, no longer
// than needed, and once more at the end, or a slow machine turns into failures.

#include "Waiting.h"

#include <QTimer>
#include <climits>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A condition that first holds (or first fails) at look number `turn`, counting its looks.
struct Looks {
    int turn;
    int count = 0;
    bool operator()() { return ++count >= turn; }
};

TEST(WaitUntil, StopsAtTheFirstLookThatHolds) {
    Looks looks{3};
    EXPECT_TRUE(WaitUntil(std::ref(looks), 10s));
    EXPECT_EQ(looks.count, 3);
}

TEST(WaitUntil, LooksOnceMoreAtTheDeadlineAndThenFails) {
    Looks never{INT_MAX};
    EXPECT_FALSE(WaitUntil(std::ref(never), 0ms));
    EXPECT_EQ(never.count, 1);

    // Holds only at the deadline: the last look finds it.
    const auto end = std::chrono::steady_clock::now() + 3 * kWaitPollPeriod;
    EXPECT_TRUE(
        WaitUntil([&] { return std::chrono::steady_clock::now() >= end; }, 3 * kWaitPollPeriod));
}

TEST(HoldsFor, FailsAtTheFirstLookThatDoesNotHold) {
    Looks breaks{3};
    EXPECT_FALSE(HoldsFor([&] { return !breaks(); }, 10s));
    EXPECT_EQ(breaks.count, 3);

    Looks always{INT_MAX};
    EXPECT_TRUE(HoldsFor([&] { return !always(); }, 2 * kWaitPollPeriod));
    EXPECT_GE(always.count, 2) << "looked again at the end";
}

TEST(WaitUntil, RunsTheTestsOwnEventsOnlyWhenAsked) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_FALSE(WaitUntil([&] { return fired; }, 2 * kWaitPollPeriod));
    EXPECT_TRUE(WaitUntil([&] { return fired; }, 10s, WhileWaiting::RunEvents));
}

} // namespace
