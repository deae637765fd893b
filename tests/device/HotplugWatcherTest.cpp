#include "tools/hidfixture/HidFixtureTree.h"

#include "device/HidInterfaces.h"
#include "device/HotplugWatcher.h"
#include "device/linux/HotplugSources.h"
#include "platform/linux/UniqueFd.h"

#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/stat.h>

// For the test's messages; found by argument-dependent lookup, so beside the type's namespace.
static void PrintTo(const HotplugEvent& event, std::ostream* out) {
    static constexpr std::array kKinds{"added", "changed", "removed"};
    *out << kKinds.at(static_cast<std::size_t>(event.kind)) << ' ' << event.node << ' '
         << event.devpath;
}

// libudev's monitor, whose enabling the tests below take over.
struct udev_monitor;

namespace {

using Kind = HotplugEvent::Kind;
using namespace std::chrono_literals;

// Filling a larger queue takes too long for a unit test.
constexpr int kLargestQueueToFill = 1 << 20;

// The kernel's own nodes in a device folder, as inotify reports them: what appears, changes
// and goes, in order, hidraw nodes only.
TEST(HotplugWatcher, ReportsTheHidrawNodesOfATreesDevFolder) {
    QTemporaryDir dir;
    HidFixtureTree tree(dir.path().toStdString());
    std::string whyNone;
    const std::unique_ptr<HotplugWatcher> watcher =
        OpenHotplugWatcher(tree.roots(), kUdevControlSocket, &whyNone);
    ASSERT_TRUE(watcher) << whyNone;
    EXPECT_EQ(watcher->source(), HotplugSource::Inotify);
    EXPECT_EQ(watcher->description(), "inotify on " + tree.roots().devDir);
    EXPECT_TRUE(watcher->waitForEvents(0ms).empty());

    tree.add(3);
    std::ofstream(tree.roots().devDir + "/ttyS0"); // not a hidraw node
    ASSERT_EQ(::chmod(tree.nodePath(3).c_str(), 0600), 0);
    tree.remove(3);
    EXPECT_EQ(watcher->waitForEvents(0ms), (std::vector<HotplugEvent>{{Kind::Added, "hidraw3"},
                                                                      {Kind::Changed, "hidraw3"},
                                                                      {Kind::Removed, "hidraw3"}}));
    EXPECT_TRUE(watcher->takeEvents().empty());
}

// Events lost to a full queue are made up for by a fresh look at the folder: a node that went
// or was made anew is removed, one that is new or made anew is added, and every other node is
// changed, as its access may have changed unseen.
TEST(HotplugWatcher, EventsLostToAFullQueueAreMadeUpForByALookAtTheFolder) {
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    int queueLimit = 0;
    if (!(limitFile >> queueLimit) || queueLimit > kLargestQueueToFill) {
        GTEST_SKIP() << "the inotify queue holds " << queueLimit << " events";
    }
    QTemporaryDir dir;
    HidFixtureTree tree(dir.path().toStdString());
    for (const unsigned number : {0, 1, 2}) {
        tree.add(number);
    }
    const std::unique_ptr<HotplugWatcher> watcher =
        OpenHotplugWatcher(tree.roots(), kUdevControlSocket);
    ASSERT_TRUE(watcher);
    const std::string scratch = tree.roots().devDir + "/scratch";
    for (int event = 0; event <= queueLimit; event += 2) { // created, deleted
        std::ofstream{scratch};
        std::filesystem::remove(scratch);
    }
    // Unseen: node 1 goes, node 2 is made anew (its old file kept open, so that its inode
    // cannot be given to the new one), node 3 appears.
    const std::ifstream oldNode2(tree.nodePath(2));
    tree.remove(1);
    tree.remove(2);
    tree.add(2);
    tree.add(3);
    EXPECT_EQ(watcher->takeEvents(), (std::vector<HotplugEvent>{{Kind::Removed, "hidraw1"},
                                                                {Kind::Removed, "hidraw2"},
                                                                {Kind::Changed, "hidraw0"},
                                                                {Kind::Added, "hidraw2"},
                                                                {Kind::Added, "hidraw3"}}));
}

// udev's monitor as the test has it: silent, or telling what the test pushes.
class ScriptedUdev final : public DescriptorHotplugWatcher {
public:
    int descriptor() const override { return m_ready.get(); }
    std::vector<HotplugEvent> takeEvents() override {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t cleared = ::read(m_ready.get(), &count, sizeof count);
        return std::exchange(m_events, {});
    }
    std::optional<UdevFinishedNodes> udevFinishedAtStart() const override {
        return UdevFinishedNodes();
    }
    HotplugSource source() const override { return HotplugSource::Udev; }
    std::string description() const override { return "udev's monitor"; }

    void push(const HotplugEvent& event) {
        m_events.push_back(event);
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t signalled = ::write(m_ready.get(), &one, sizeof one);
    }

private:
    UniqueFd m_ready{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
    std::vector<HotplugEvent> m_events;
};

// udev's monitor checked against the device folder: a node that appears there without an
// event of udev's within the limit has the folder's events take over, and the nodes count as
// finished from then on; udev's event in time ends the check, whatever comes later.
TEST(HotplugWatcher, UdevsMonitorThatHearsNothingGivesWayToTheDeviceFolder) {
    for (const bool udevTells : {false, true}) {
        SCOPED_TRACE(udevTells);
        QTemporaryDir dir;
        HidFixtureTree tree(dir.path().toStdString());
        auto udev = std::make_unique<ScriptedUdev>();
        ScriptedUdev& udevScript = *udev;
        std::chrono::steady_clock::time_point clock;
        const std::unique_ptr<HotplugWatcher> watcher = CheckedAgainstDevFolder(
            std::move(udev), OpenHotplugWatcher(tree.roots(), kUdevControlSocket),
            [&clock] { return clock; });
        ASSERT_EQ(watcher->source(), HotplugSource::Udev);
        UdevFinishedNodes finished = *watcher->udevFinishedAtStart();

        tree.add(1);
        const HotplugEvent udevAdded{Kind::Added, "hidraw1", NodeDevpath(tree.roots(), "hidraw1")};
        if (udevTells) {
            udevScript.push(udevAdded);
        }
        std::vector<HotplugEvent> events = watcher->waitForEvents(0ms);
        EXPECT_EQ(events,
                  udevTells ? std::vector<HotplugEvent>{udevAdded} : std::vector<HotplugEvent>{});
        clock += kUdevSilenceLimit - 1ms;
        EXPECT_TRUE(watcher->takeEvents().empty());
        clock += 1ms;
        if (udevTells) {
            tree.add(2);
            EXPECT_TRUE(watcher->takeEvents().empty());
            EXPECT_EQ(watcher->source(), HotplugSource::Udev);
            continue;
        }
        events = watcher->takeEvents();
        EXPECT_EQ(events, (std::vector<HotplugEvent>{{Kind::Added, "hidraw1"}}));
        EXPECT_EQ(watcher->source(), HotplugSource::Inotify);
        EXPECT_EQ(watcher->description(),
                  "inotify on " + tree.roots().devDir +
                      " (udev's monitor told nothing of hidraw1 within 5 s)");
        EXPECT_FALSE(finished.finishedWith(udevAdded.devpath));
        for (const HotplugEvent& event : events) {
            finished.take(event);
        }
        EXPECT_TRUE(finished.finishedWith(udevAdded.devpath));
        tree.remove(1);
        EXPECT_EQ(watcher->waitForEvents(0ms),
                  (std::vector<HotplugEvent>{{Kind::Removed, "hidraw1"}}));
    }
}

struct SourceCase {
    const char* name;
    bool systemRoots;
    bool udevRuns;
    bool devFolder; // the roots' dev folder exists
    std::optional<HotplugSource> source;
};

void PrintTo(const SourceCase& test, std::ostream* out) {
    *out << test.name;
}

class HotplugSourceChoice : public ::testing::TestWithParam<SourceCase> {};

// udev's monitor where udev runs on the system's own trees, else inotify on the dev folder;
// nothing (the periodic search alone) when there is no folder to watch.
TEST_P(HotplugSourceChoice, FollowsTheRootsAndTheUdevDaemon) {
    const SourceCase& test = GetParam();
    QTemporaryDir dir;
    const std::string control = dir.filePath("control").toStdString();
    if (test.udevRuns) {
        std::ofstream{control};
    }
    HidRoots roots = HidRootsUnder(dir.path().toStdString());
    if (test.systemRoots) {
        roots = HidRootsUnder("");
    } else if (test.devFolder) {
        std::filesystem::create_directories(roots.devDir);
    }
    std::string whyNone;
    const std::unique_ptr<HotplugWatcher> watcher = OpenHotplugWatcher(roots, control, &whyNone);
    ASSERT_EQ(watcher ? std::optional(watcher->source()) : std::nullopt, test.source) << whyNone;
    if (!watcher) {
        EXPECT_NE(whyNone.find(roots.devDir), std::string::npos) << whyNone;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roots, HotplugSourceChoice,
    ::testing::Values(SourceCase{"SystemWithUdev", true, true, true, HotplugSource::Udev},
                      SourceCase{"SystemWithoutUdev", true, false, true, HotplugSource::Inotify},
                      SourceCase{"TreeEvenWithUdev", false, true, true, HotplugSource::Inotify},
                      SourceCase{"TreeWithoutDevFolder", false, false, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A libudev call that fails tells its error by its result; errno may be left from before.
int g_enableReceivingResult = 0; // 0: the real call

} // namespace

extern "C" int udev_monitor_enable_receiving(udev_monitor* monitor) {
    if (g_enableReceivingResult != 0) {
        errno = ENOENT;
        return g_enableReceivingResult;
    }
    using EnableReceiving = int (*)(udev_monitor*);
    static const auto real =
        reinterpret_cast<EnableReceiving>(::dlsym(RTLD_NEXT, "udev_monitor_enable_receiving"));
    return real(monitor);
}

namespace {

// Where udev runs but its monitor cannot be used, the device folder's events serve, and the
// description names libudev's error.
TEST(HotplugWatcher, SaysWhyUdevsMonitorFailed) {
    QTemporaryDir dir;
    const std::string control = dir.filePath("control").toStdString();
    std::ofstream{control};
    g_enableReceivingResult = -EPERM;
    const std::unique_ptr<HotplugWatcher> watcher = OpenHotplugWatcher(HidRootsUnder(""), control);
    g_enableReceivingResult = 0;
    ASSERT_TRUE(watcher);
    EXPECT_EQ(watcher->source(), HotplugSource::Inotify);
    EXPECT_EQ(watcher->description(), "inotify on /dev (udev's monitor failed: cannot listen to "
                                      "udev's events: Operation not permitted)");
}

} // namespace
