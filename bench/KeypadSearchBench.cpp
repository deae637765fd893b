// The keypad search against the floor of the reads it cannot do without: each interface's
// uevent and report descriptor opened, read once and closed, by paths relative to the hidraw
// class directory (opened once). Run with
//   build/dev/bench/padprog_bench --benchmark_filter=KeypadSearch
// BM_KeypadSearchWithoutKeypad's time is one search; its counters give the floor measured in
// the same iterations (floor_us) and the ratio of the two (search_to_floor). The two run in
// turns, first one then the other, so that neither is favoured by a warm cache or by the
// machine's load. BM_KeypadSearchFloor is the floor alone.
//
// BM_KeypadSearchAfterPlug is what a plug event costs the keypad window: the event taken from
// the hotplug watch (inotify on the tree's dev folder), the search it starts on the next tick,
// which finds the keypad behind the other interfaces and opens its node twice, against the
// floor of that: every interface's files read as above, the keypad's USB device found (its HID
// device's path resolved, the USB interface's and device's subsystem links and uevent files
// read) and its version read, and its node opened twice and closed.

#include "tools/hidfixture/HidFixtureTree.h"

#include "device/HotplugWatcher.h"
#include "device/KeypadLink.h"
#include "device/KeypadSearch.h"
#include "platform/linux/UniqueFd.h"

#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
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
        addOthers(interfaces);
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

protected:
    // `interfaces` devices that are not the keypad, nodes 0, 1, ...
    void addOthers(int interfaces) {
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

    QTemporaryDir m_dir;
    HidFixtureTree m_tree;
    std::vector<std::string> m_floorFiles; // relative to the hidraw class directory
};

// The machines every search benchmark runs on: 1, 10 and the most interfaces a search reads.
void InterfaceCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("interfaces")->Arg(1)->Arg(10)->Arg(kMaxSearchedInterfaces);
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A search timed against the floor of what it must read, in the same iterations: the floor is
// read just before the search in one iteration and just after it in the next, so that neither
// always finds the caches the other warmed. Reports the floor and the ratio as counters.
class AgainstTheFloor {
public:
    explicit AgainstTheFloor(std::function<void()> readFloor) : m_readFloor(std::move(readFloor)) {}

    void beforeSearch() {
        if (m_floorFirst) {
            readFloor();
        }
    }

    void afterSearch(benchmark::State& state, double searchSeconds) {
        m_searchSeconds += searchSeconds;
        state.SetIterationTime(searchSeconds);
        if (!m_floorFirst) {
            readFloor();
        }
        m_floorFirst = !m_floorFirst;
    }

    void report(benchmark::State& state) const {
        const auto iterations = static_cast<double>(state.iterations());
        constexpr double kMicrosecondsPerSecond = 1e6;
        state.counters["floor_us"] = m_floorSeconds / iterations * kMicrosecondsPerSecond;
        state.counters["search_to_floor"] = m_searchSeconds / m_floorSeconds;
    }

private:
    void readFloor() {
        const Clock::time_point start = Clock::now();
        m_readFloor();
        m_floorSeconds += SecondsSince(start);
    }

    std::function<void()> m_readFloor;
    double m_searchSeconds = 0;
    double m_floorSeconds = 0;
    bool m_floorFirst = true;
};

// One search that finds no keypad, with the floor read in the same iterations.
void BM_KeypadSearchWithoutKeypad(benchmark::State& state) {
    const MachineWithoutKeypad machine(static_cast<int>(state.range(0)));
    const HidRoots roots = machine.roots();
    SystemDeviceIo io;
    AgainstTheFloor timing([&] { benchmark::DoNotOptimize(machine.readFloor()); });
    for (auto _ : state) {
        timing.beforeSearch();
        SharedState shared;
        KeypadHandles keypad(shared, io);
        const Clock::time_point searchStart = Clock::now();
        benchmark::DoNotOptimize(SearchKeypad(keypad, roots));
        timing.afterSearch(state, SecondsSince(searchStart));
    }
    timing.report(state);
}
BENCHMARK(BM_KeypadSearchWithoutKeypad)
    ->Apply(InterfaceCounts)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The floor alone, for the same interface counts.
void BM_KeypadSearchFloor(benchmark::State& state) {
    const MachineWithoutKeypad machine(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(machine.readFloor());
    }
}
BENCHMARK(BM_KeypadSearchFloor)->Apply(InterfaceCounts)->Unit(benchmark::kMicrosecond);

// The same machine with the keypad plugged in behind the others: `interfaces` counts it too.
class MachineWithKeypad : public MachineWithoutKeypad {
public:
    explicit MachineWithKeypad(int interfaces) : MachineWithoutKeypad(0) {
        addOthers(interfaces - 1);
        const auto keypadNumber = static_cast<unsigned>(interfaces - 1);
        m_keypadNode = m_tree.add(keypadNumber);
        const std::string hidDevice = "hidraw" + std::to_string(keypadNumber) + "/device";
        m_floorFiles.push_back(hidDevice + "/uevent");
        m_floorFiles.push_back(hidDevice + "/report_descriptor");
        m_hidDeviceLink = roots().sysDir + "/class/hidraw/" + hidDevice;
    }

    const std::string& keypadNode() const { return m_keypadNode; }

    // The keypad's node made anew, as the kernel does at a replug: the watch's event follows.
    void replugNode() const {
        std::filesystem::remove(m_keypadNode);
        std::ofstream{m_keypadNode};
    }

    // The floor of finding it: the reads, its USB device and version, its node opened twice
    // and closed.
    std::size_t readFloor() const {
        std::size_t bytes = MachineWithoutKeypad::readFloor();
        std::array<char, kReadBufferBytes> buffer;
        const auto read = [&](const std::string& path) {
            const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
            bytes += count > 0 ? static_cast<std::size_t>(count) : 0;
        };
        char* const hidDevice = ::realpath(m_hidDeviceLink.c_str(), nullptr);
        const std::string usbInterface = std::filesystem::path(hidDevice).parent_path();
        std::free(hidDevice);
        const std::string usbDevice = std::filesystem::path(usbInterface).parent_path();
        for (const std::string& dir : {usbInterface, usbDevice}) {
            bytes += static_cast<std::size_t>(
                ::readlink((dir + "/subsystem").c_str(), buffer.data(), buffer.size()));
            read(dir + "/uevent");
        }
        read(usbDevice + "/bcdDevice");
        const UniqueFd probe(::open(m_keypadNode.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        const UniqueFd writer(::open(m_keypadNode.c_str(), O_RDWR | O_CLOEXEC));
        return bytes + static_cast<std::size_t>(probe.isOpen() && writer.isOpen());
    }

private:
    std::string m_keypadNode;
    std::string m_hidDeviceLink; // the keypad node's link to its HID device
};

// The keypad window as far as a tick that only searches needs it.
class NoWindow final : public TransferWindow {
public:
    void showStatusAsSimplePanel() override {}
    void setStatusText(const QString&) override {}
    void clearAcknowledgementBox() override {}
    bool acknowledgementBoxReceivesKeys() const override { return true; }
    void showKeypadProblem(const KeypadProblem&) override {}
    void showNothingSent(std::uint8_t) override {}
};

// A plug event taken and the search it starts, with the floor measured in the same iterations.
void BM_KeypadSearchAfterPlug(benchmark::State& state) {
    const MachineWithKeypad machine(static_cast<int>(state.range(0)));
    const std::unique_ptr<HotplugWatcher> watcher = OpenHotplugWatcher(machine.roots());
    SystemDeviceIo io;
    SharedState shared;
    NoWindow window;
    KeypadLink link{shared, machine.roots(), io, window};
    AgainstTheFloor timing([&] { benchmark::DoNotOptimize(machine.readFloor()); });
    for (auto _ : state) {
        machine.replugNode();
        timing.beforeSearch();
        const Clock::time_point searchStart = Clock::now();
        for (const HotplugEvent& event : watcher->takeEvents()) {
            link.hotplugEvent(event);
        }
        link.tick();
        const double seconds = SecondsSince(searchStart);
        if (shared.Dev_Found == 0) {
            state.SkipWithError("the plug event did not find the keypad");
            break;
        }
        link.release();
        timing.afterSearch(state, seconds);
    }
    timing.report(state);
}
BENCHMARK(BM_KeypadSearchAfterPlug)
    ->Apply(InterfaceCounts)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
