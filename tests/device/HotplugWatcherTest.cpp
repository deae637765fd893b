#include "tools/hidfixture/HidFixtureTree.h"

#include "device/HotplugWatcher.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Kind = HotplugEvent::Kind;
using namespace std::chrono_literals;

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

} // namespace
