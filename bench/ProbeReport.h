#pragma once

// What a start-up probe tells the benchmark driver: one line per mark on standard output,
//   <mark> <monotonic clock in ns> <CPU time used so far in us> <peak resident set in KiB>
// The driver reads the lines after the probe has ended; the monotonic clock is the
// machine's, so it compares with the driver's own start time of the probe.

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

inline long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    constexpr long long kNsPerSecond = 1'000'000'000;
    return static_cast<long long>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

// User and system CPU time of `usage`, in microseconds.
inline long long CpuUs(const rusage& usage) {
    constexpr long long kUsPerSecond = 1'000'000;
    const auto us = [](const timeval& time) {
        return static_cast<long long>(time.tv_sec) * kUsPerSecond + time.tv_usec;
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

inline void ReportMark(const char* mark) {
    const long long at = MonotonicNs();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %lld %lld %ld\n", mark, at, CpuUs(usage), usage.ru_maxrss);
    std::fflush(stdout);
}
