// The keypad search against the floor of the reads it cannot do without: each interface's
// uevent and report descriptor opened, read once and closed, by paths relative to the hidraw
// class directory (opened once). Run with
//   build/dev/bench/padprog_bench --benchmark_filter=KeypadSearch
// BM_KeypadSearchWithoutKeypad's time is one search; its counters give the floor measured in
// the same iterations (floor_us) and the ratio of the two (search_to_floor). The two run in
// turns, first one then the other, so that neither is favoured by a warm cache or by the
// machine's load. BM_KeypadSearchFloor is the floor alone.

#include "tools/hidfixture/HidFixtureTree.h"

#include "device/KeypadSearch.h"
#include "platform/UniqueFd.h"

#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadBufferBytes = 4097;

// A machine's HID devices without a keypad: keyboards, mice, media keys and vendor devices,
// one top-level collection per node, on USB devices of their own.
class MachineWithoutKeypad {
public:
    explicit MachineWithoutKeypad(int interfaces) : m_tree(m_dir.path().toStdString()) {
        const std::array descriptors{SampleDescriptors::bootKeyboard(),
                                     SampleDescriptors::bootMouse(), SampleDescriptors::mediaKeys(),
                                     SampleDescriptors::vendorWithReportIds()};
        for (int number = 0; number < interfaces; ++number) {
            FixtureHidDevice device;
            device.vendor = 0x046D;
            device.product = 0xC300 + static_cast<std::uint32_t>(number);
            device.reportDescriptor =
                descriptors[static_cast<std::size_t>(number) % descriptors.size()];
            m_tree.add(static_cast<unsigned>(number), device);
            const std::string hidDevice = "hidraw" + std::to_string(number) + "/device";
            m_floorFiles.push_back(hidDevice + "/uevent");
            m_floorFiles.push_back(hidDevice + "/report_descriptor");
        }
    }

    HidRoots roots() const { return m_tree.roots(); }

    // The floor: every interface's uevent and report descriptor opened, read once, closed.
    std::size_t readFloor() const {
        std::size_t bytes = 0;
        std::array<char, kReadBufferBytes> buffer;
        const std::string classDir = roots().sysDir + "/class/hidraw";
        const UniqueFd dirFd(::open(classDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (const std::string& path : m_floorFiles) {
            const UniqueFd fd(::openat(dirFd.get(), path.c_str(), O_RDONLY | O_CLOEXEC));
            const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
            bytes += count > 0 ? static_cast<std::size_t>(count) : 0;
        }
        return bytes;
    }

private:
    QTemporaryDir m_dir;
    HidFixtureTree m_tree;
    std::vector<std::string> m_floorFiles; // relative to the hidraw class directory
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One search that finds no keypad, with the floor read in the same iterations.
void BM_KeypadSearchWithoutKeypad(benchmark::State& state) {
    const MachineWithoutKeypad machine(static_cast<int>(state.range(0)));
    const HidRoots roots = machine.roots();
    PosixDeviceIo io;
    double searchSeconds = 0;
    double floorSeconds = 0;
    bool floorFirst = true;
    for (auto _ : state) {
        const auto readFloor = [&] {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(machine.readFloor());
            floorSeconds += SecondsSince(start);
        };
        if (floorFirst) {
            readFloor();
        }
        SharedState shared;
        KeypadHandles keypad(shared, io);
        const Clock::time_point searchStart = Clock::now();
        benchmark::DoNotOptimize(SearchKeypad(keypad, roots));
        const double seconds = SecondsSince(searchStart);
        searchSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!floorFirst) {
            readFloor();
        }
        floorFirst = !floorFirst;
    }
    const auto iterations = static_cast<double>(state.iterations());
    constexpr double kMicrosecondsPerSecond = 1e6;
    state.counters["floor_us"] = floorSeconds / iterations * kMicrosecondsPerSecond;
    state.counters["search_to_floor"] = searchSeconds / floorSeconds;
}
BENCHMARK(BM_KeypadSearchWithoutKeypad)
    ->ArgName("interfaces")
    ->Arg(1)
    ->Arg(10)
    ->Arg(kMaxSearchedInterfaces)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The floor alone, for the same interface counts.
void BM_KeypadSearchFloor(benchmark::State& state) {
    const MachineWithoutKeypad machine(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.readFloor());
    }
}
BENCHMARK(BM_KeypadSearchFloor)
    ->ArgName("interfaces")
    ->Arg(1)
    ->Arg(10)
    ->Arg(kMaxSearchedInterfaces)
    ->Unit(benchmark::kMicrosecond);

} // namespace
