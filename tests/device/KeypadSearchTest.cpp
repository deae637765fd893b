/*
 * Tests SearchKeypad against fixture trees: which interface it accepts as the keypad, which nodes
 * it opens, how far it looks, how refusals are reported, how KeypadHandles closes what it holds,
 * and how HID_SYSROOT sets the roots. Each fixture test pairs a temporary tree with a
 * ScriptedDeviceIo, so every open and close is recorded and chosen opens can be refused.
 * SearchKeypad leaves its results in SharedState through KeypadHandles: a probing handle opened
 * write non-blocking in Hid_Handle, a writing handle opened read-write in Write_Handle, and
 * Out_Len. nodeOf maps a handle back to its fixture node by inode.
 */
#include "DeviceTestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "device/HidInterfaces.h"
#include "device/KeypadSearch.h"

#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A Consumer page collection of the given usage with the keypad's 32-byte output report.
std::vector<std::uint8_t> ConsumerCollection(std::uint8_t usage) {
    // Starts from the keypad's descriptor and overwrites only the byte at index 3, so the
    // collection differs from the keypad's in its usage alone.
    std::vector<std::uint8_t> descriptor = SampleDescriptors::keypad();
    descriptor[3] = usage; // the Usage item before the collection
    return descriptor;
}

// The default fixture device is the keypad the search accepts; every near miss below changes one
// field of it.
FixtureHidDevice Keypad() {
    return {};
}

// Starts from the keypad's defaults and applies one change, so each case differs from a keypad in
// a single respect.
FixtureHidDevice KeypadWith(void (*change)(FixtureHidDevice&)) {
    FixtureHidDevice device;
    change(device);
    return device;
}

class KeypadSearchTest : public ::testing::Test {
protected:
    // Searches into the fixture's own owner and state, so results can be read from m_state
    // afterwards.
    std::uint8_t search() { return SearchKeypad(m_keypad, m_tree.roots()); }

    // The fixture node that `handle` is open on, if any.
    std::optional<unsigned> nodeOf(DeviceHandle handle, unsigned nodeCount) const {
        // A handle carries no path, so the node is found by matching device and inode numbers; a
        // handle that is closed or cannot be stat'ed gives nullopt.
        struct stat opened {};
        if (handle == kNoHandle || ::fstat(handle, &opened) != 0) {
            return std::nullopt;
        }
        // Only nodes below nodeCount are tried, and a node whose file is missing never matches.
        for (unsigned number = 0; number < nodeCount; ++number) {
            struct stat node {};
            if (::stat(m_tree.nodePath(number).c_str(), &node) == 0 &&
                node.st_ino == opened.st_ino && node.st_dev == opened.st_dev) {
                return number;
            }
        }
        return std::nullopt;
    }

    int probes() const {
        int count = 0;
        for (const auto& call : m_io.opens()) {
            count += call.access == NodeAccess::WriteNonBlocking ? 1 : 0;
        }
        return count;
    }

    QTemporaryDir m_dir;
    HidFixtureTree m_tree{m_dir.path().toStdString()};
    // m_state and m_io come before m_keypad, since KeypadHandles binds both when it is built.
    SharedState m_state;
    ScriptedDeviceIo m_io;
    KeypadHandles m_keypad{m_state, m_io};
};

// devices pairs a node number with its device; foundNode is the node whose two handles the search
// must hold, and outLen the Out_Len expected then.
struct IdentityCase {
    const char* name;
    std::vector<std::pair<unsigned, FixtureHidDevice>> devices;
    std::optional<unsigned> foundNode;
    std::uint32_t outLen;
};

void PrintTo(const IdentityCase& test, std::ostream* out) {
    *out << test.name;
}

class SearchIdentity : public KeypadSearchTest,
                       public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(SearchIdentity, FindsExactlyTheKeypad) {
    const IdentityCase& test = GetParam();
    unsigned nodeCount = 0;
    for (const auto& [number, device] : test.devices) {
        m_tree.add(number, device);
        // nodeCount ends one past the highest node, e.g. 11 for nodes 10 and 9, so nodeOf tries
        // every node added.
        nodeCount = std::max(nodeCount, number + 1);
    }
    const std::uint8_t found = search();
    // The search returns 1 when it took a keypad and 0 when not.
    ASSERT_EQ(found, test.foundNode ? 1 : 0);
    if (test.foundNode) {
        EXPECT_EQ(nodeOf(m_state.Hid_Handle, nodeCount), test.foundNode);
        EXPECT_EQ(nodeOf(m_state.Write_Handle, nodeCount), test.foundNode);
        EXPECT_EQ(m_state.Out_Len, test.outLen);
    } else {
        // On failure no handle is left open and Out_Len stays 0.
        EXPECT_EQ(m_state.Hid_Handle, kNoHandle);
        EXPECT_EQ(m_state.Write_Handle, kNoHandle);
        EXPECT_EQ(m_state.Out_Len, 0u);
    }
}

// An empty optional, naming the cases where no node may be taken.
constexpr std::optional<unsigned> kNotFound;

INSTANTIATE_TEST_SUITE_P(
    FixtureTrees, SearchIdentity,
    ::testing::Values(
        IdentityCase{"Keypad", {{0, Keypad()}}, 0, 33},
        IdentityCase{
            "AfterOtherDevices",
            {{0, OrdinaryKeyboard()},
             {1, KeypadWith([](auto& d) { d.reportDescriptor = SampleDescriptors::bootMouse(); })},
             {2, Keypad()}},
            2,
            33},
        IdentityCase{
            "Version0100", {{0, KeypadWith([](auto& d) { d.usbVersion = 0x0100; })}}, kNotFound, 0},
        IdentityCase{
            "Version0102", {{0, KeypadWith([](auto& d) { d.usbVersion = 0x0102; })}}, kNotFound, 0},
        IdentityCase{
            "OtherVendor", {{0, KeypadWith([](auto& d) { d.vendor = 0xFFFE; })}}, kNotFound, 0},
        IdentityCase{"VendorBeyondSixteenBits",
                     {{0, KeypadWith([](auto& d) { d.vendor = 0x1FFFF; })}},
                     kNotFound,
                     0},
        IdentityCase{
            "OtherProduct", {{0, KeypadWith([](auto& d) { d.product = 0x0201; })}}, kNotFound, 0},
        IdentityCase{
            "NotOnUsb", {{0, KeypadWith([](auto& d) { d.usbVersion.reset(); })}}, kNotFound, 0},
        // A Bluetooth device has no USB version, whatever its controller's version is.
        IdentityCase{"BluetoothBelowUsbController",
                     {{0, KeypadWith([](auto& d) { d.viaBluetoothController = true; })}},
                     kNotFound,
                     0},
        // The page may follow the collection's Usage item (09 01 05 0C A1 01).
        IdentityCase{"UsagePageAfterTheUsage",
                     {{0, KeypadWith([](auto& d) {
                           // Swaps bytes 0 and 1 with bytes 2 and 3, exchanging the order of the
                           // descriptor's first two items.
                           std::swap_ranges(d.reportDescriptor.begin(),
                                            d.reportDescriptor.begin() + 2,
                                            d.reportDescriptor.begin() + 2);
                       })}},
                     0,
                     33},
        IdentityCase{
            "OtherConsumerUsage",
            {{0, KeypadWith([](auto& d) { d.reportDescriptor = ConsumerCollection(0x02); })}},
            kNotFound,
            0},
        IdentityCase{"KeyboardCollectionOnly",
                     {{0, KeypadWith([](auto& d) {
                           // A keyboard collection alone has no Consumer collection, so the node
                           // is passed over.
                           d.reportDescriptor = SampleDescriptors::bootKeyboard();
                       })}},
                     kNotFound,
                     0},
        IdentityCase{"SecondCollectionTaken",
                     {{0, KeypadWith([](auto& d) {
                           // The keypad's collection comes second, behind a vendor collection, and
                           // is still taken: every collection of a node is checked, not only the
                           // first.
                           d.reportDescriptor = Join({SampleDescriptors::vendorWithoutReportIds(),
                                                      SampleDescriptors::keypad()});
                       })}},
                     0,
                     33},
        IdentityCase{"MalformedDescriptor",
                     {{0, KeypadWith([](auto& d) { d.reportDescriptor.pop_back(); })}},
                     kNotFound,
                     0},
        // Numeric order: hidraw9 comes before hidraw10.
        IdentityCase{"LowerNodeNumberWins", {{10, Keypad()}, {9, Keypad()}}, 9, 33},
        IdentityCase{
            "UnopenableNodePassedOver",
            {{0, KeypadWith([](auto& d) { d.node = FixtureNode::Missing; })}, {1, Keypad()}},
            1,
            33}),
    [](const auto& info) { return std::string(info.param.name); });

// Identity comes from sysfs first: no node but a keypad's is ever opened, and a search
// without a keypad opens nothing at all.
TEST_F(KeypadSearchTest, OpensNoNodeButTheKeypads) {
    // Six devices, each rejected on sysfs data alone: another maker, two wrong identities, a wrong
    // usage, Bluetooth, and no USB at all.
    const std::vector<FixtureHidDevice> nearMisses{
        OrdinaryKeyboard(),
        KeypadWith([](auto& d) { d.usbVersion = 0x0100; }),
        KeypadWith([](auto& d) { d.vendor = 0xFFFE; }),
        KeypadWith([](auto& d) { d.reportDescriptor = ConsumerCollection(0x02); }),
        KeypadWith([](auto& d) { d.viaBluetoothController = true; }),
        KeypadWith([](auto& d) { d.usbVersion.reset(); }),
    };
    // Fills every interface the search looks at, cycling through the near misses.
    for (unsigned number = 0; number < kMaxSearchedInterfaces; ++number) {
        m_tree.add(number, nearMisses[number % nearMisses.size()]);
    }
    // Counting this process's descriptors around the search shows nothing was opened behind m_io
    // either, such as a sysfs file left open.
    const int descriptorsBefore = OpenDescriptorCount();
    EXPECT_EQ(search(), 0);
    EXPECT_TRUE(m_io.opens().empty());
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(m_state.Hid_Handle, kNoHandle);
    EXPECT_EQ(m_state.Write_Handle, kNoHandle);

    QTemporaryDir dir;
    HidFixtureTree tree(dir.path().toStdString());
    for (unsigned number = 0; number < nearMisses.size(); ++number) {
        tree.add(number, nearMisses[number]);
    }
    const auto keypadNode = static_cast<unsigned>(nearMisses.size());
    tree.add(keypadNode, Keypad());
    ASSERT_EQ(SearchKeypad(m_keypad, tree.roots()), 1);
    // Exactly two opens, the probe and the writer, both on node 6, the keypad's.
    ASSERT_EQ(m_io.opens().size(), 2u);
    for (const auto& call : m_io.opens()) {
        EXPECT_EQ(call.path, tree.nodePath(keypadNode));
    }
}

// Member indexes count top-level collections, not nodes.
TEST_F(KeypadSearchTest, KeypadBeyondTheFortiethInterfaceIsNotFound) {
    struct LimitCase {
        unsigned twoCollectionNodes;
        unsigned oneCollectionNodes;
        std::uint8_t found; // keypad at index 2 * twoCollectionNodes + oneCollectionNodes
    };
    // With 19 two-collection nodes and one single, 39 interfaces come first and the keypad is
    // index 39, the fortieth, so found; 20 two-collection nodes put it at index 40 and it is not.
    for (const LimitCase& test : {LimitCase{19, 1, 1}, LimitCase{20, 0, 0}}) {
        SCOPED_TRACE(test.twoCollectionNodes);
        QTemporaryDir dir;
        HidFixtureTree tree(dir.path().toStdString());
        FixtureHidDevice twoCollections = OrdinaryKeyboard();
        twoCollections.reportDescriptor =
            Join({SampleDescriptors::bootKeyboard(), SampleDescriptors::bootMouse()});
        unsigned number = 0;
        for (; number < test.twoCollectionNodes; ++number) {
            tree.add(number, twoCollections);
        }
        for (; number < test.twoCollectionNodes + test.oneCollectionNodes; ++number) {
            tree.add(number, OrdinaryKeyboard());
        }
        tree.add(number, Keypad());

        // A fresh state and owner per case, so handles taken in the first case do not carry into
        // the second; m_io records both.
        SharedState state;
        KeypadHandles keypad(state, m_io);
        EXPECT_EQ(SearchKeypad(keypad, tree.roots()), test.found);
    }
}

struct RefusalCase {
    const char* name;
    unsigned keypads;         // keypad nodes 0, 1, ...
    NodeAccess refusedAccess; // on node 0
    int error;
    std::optional<unsigned> foundNode;
    // devicePath holds only the node number here; the test turns it into the full path and devpath
    // before comparing.
    std::optional<RefusedNode> reported; // with the node number as its path
};

void PrintTo(const RefusalCase& test, std::ostream* out) {
    *out << test.name;
}

class SearchRefusal : public KeypadSearchTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refused probe passes the interface over, a refused writing handle still counts as found;
// only a refusal for want of permission is reported, with the node and the refused access.
TEST_P(SearchRefusal, PassesOverAndReportsPermissionOnly) {
    const RefusalCase& test = GetParam();
    for (unsigned number = 0; number < test.keypads; ++number) {
        m_tree.add(number, Keypad());
    }
    // Only node 0 is refused, with the case's error, so a second keypad opens normally.
    m_io.refuse(m_tree.nodePath(0), test.refusedAccess, test.error);

    std::optional<RefusedNode> refused;
    ASSERT_EQ(SearchKeypad(m_keypad, m_tree.roots(), &refused), test.foundNode ? 1 : 0);
    EXPECT_EQ(nodeOf(m_state.Hid_Handle, test.keypads), test.foundNode);
    // When the writer on node 0 is refused, the search still succeeds but Write_Handle stays
    // closed.
    if (test.foundNode && test.refusedAccess == NodeAccess::ReadWrite && *test.foundNode == 0) {
        EXPECT_EQ(m_state.Write_Handle, kNoHandle);
    }
    std::optional<RefusedNode> expected = test.reported;
    if (expected) {
        // devpath must be built from the bare number before devicePath is overwritten with the
        // node's full path.
        expected->devpath = NodeDevpath(m_tree.roots(), "hidraw" + expected->devicePath);
        expected->devicePath = m_tree.nodePath(std::stoul(expected->devicePath));
    }
    EXPECT_EQ(refused, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Opens, SearchRefusal,
    ::testing::Values(RefusalCase{"ProbeDenied", 1, NodeAccess::WriteNonBlocking, EACCES,
                                  std::nullopt, RefusedNode{"0", NodeAccess::WriteNonBlocking}},
                      RefusalCase{"ProbeNotPermitted", 1, NodeAccess::WriteNonBlocking, EPERM,
                                  std::nullopt, RefusedNode{"0", NodeAccess::WriteNonBlocking}},
                      RefusalCase{"ProbeAbsent", 1, NodeAccess::WriteNonBlocking, ENOENT,
                                  std::nullopt, std::nullopt},
                      RefusalCase{"ProbeBusy", 1, NodeAccess::WriteNonBlocking, EBUSY, std::nullopt,
                                  std::nullopt},
                      RefusalCase{"WriterDenied", 1, NodeAccess::ReadWrite, EACCES, 0,
                                  RefusedNode{"0", NodeAccess::ReadWrite}},
                      RefusalCase{"WriterBusy", 1, NodeAccess::ReadWrite, EBUSY, 0, std::nullopt},
                      // A second keypad that opens is the one to program; nothing to tell.
                      RefusalCase{"SecondKeypadOpens", 2, NodeAccess::WriteNonBlocking, EACCES, 1,
                                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The same refusal from the kernel: the keypad node belongs to root with mode 0600 and the
// search runs as an unprivileged user (as root, in a child process that drops to nobody).
TEST_F(KeypadSearchTest, NodeWithoutPermissionIsReportedToAnUnprivilegedUser) {
    m_tree.add(0, Keypad());
    ASSERT_EQ(::chmod(m_tree.nodePath(0).c_str(), 0600), 0);
    // An unprivileged user may not open the node even for a mode without any bits.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(m_tree.nodePath(0).c_str(), 0), 0);
    }
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0); // nobody may enter

    // The child reports through its exit status: 0 when the refusal was reported as expected.
    const auto searchAsUnprivileged = [this] {
        // The real device access, so the refusal comes from the kernel's permission check and not
        // from a script.
        SystemDeviceIo io;
        SharedState state;
        KeypadHandles keypad(state, io);
        std::optional<RefusedNode> refused;
        const bool found = SearchKeypad(keypad, m_tree.roots(), &refused) != 0;
        const bool reported =
            refused == RefusedNode{m_tree.nodePath(0), NodeAccess::WriteNonBlocking,
                                   NodeDevpath(m_tree.roots(), "hidraw0")};
        // Exit status 0 only when the keypad was not taken and the refusal names node 0, the
        // probing access and its devpath.
        return !found && reported ? 0 : 1;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(searchAsUnprivileged(), 0);
        return;
    }
    // The user and group id used for nobody.
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child the outcome leaves only through _exit, which skips the parent's exit handlers
    // and the test framework's teardown.
    if (child == 0) {
        // Groups, then group, then user: once the user id is dropped the process could no longer
        // change its groups or group.
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(dropped ? searchAsUnprivileged() : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that did not exit normally, e.g. one killed by a signal, fails the test before its
    // status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not reported as refused; 2: could not drop to nobody";
}

// One owner closes the keypad's handles: on release, on a search that finds the keypad again,
// and when the owner ends; each handle once, the probing one first, and only if it is open.
TEST_F(KeypadSearchTest, TheOwnerClosesProbingThenWritingHandleOnlyIfOpen) {
    // Releasing an owner that holds nothing closes nothing.
    m_keypad.release();
    EXPECT_TRUE(m_io.closed().empty());

    m_tree.add(0, Keypad());
    ASSERT_EQ(search(), 1);
    // Set by hand so release can be seen to reset it.
    m_state.Dev_Found = 1;
    EXPECT_EQ(m_keypad.devicePath(), m_tree.nodePath(0));
    // The expected close order: probe first, then writer.
    std::vector<DeviceHandle> opened{m_state.Hid_Handle, m_state.Write_Handle};
    m_keypad.release();
    EXPECT_EQ(m_io.closed(), opened);
    EXPECT_EQ(m_state.Hid_Handle, kNoHandle);
    EXPECT_EQ(m_state.Write_Handle, kNoHandle);
    EXPECT_EQ(m_state.Dev_Found, 0);
    EXPECT_EQ(m_state.Out_Len, 0u);
    EXPECT_EQ(m_keypad.devicePath(), "");
    // A second release finds nothing open, so the count stays at 2.
    m_keypad.release();
    EXPECT_EQ(m_io.closed().size(), 2u);

    // With the writer refused as busy the search still finds the keypad, holds only the probe and
    // records EBUSY in writeOpenError.
    m_io.refuse(m_tree.nodePath(0), NodeAccess::ReadWrite, EBUSY);
    ASSERT_EQ(search(), 1);
    EXPECT_EQ(m_keypad.writeOpenError(), EBUSY);
    opened.push_back(m_state.Hid_Handle);
    ASSERT_EQ(search(), 1); // what was held goes first
    EXPECT_EQ(m_io.closed(), opened);
    // Still held when the inner owner below ends, and closed only by the release after it.
    const DeviceHandle heldProbe = m_state.Hid_Handle;
    {
        SharedState state;
        KeypadHandles ending(state, m_io);
        // Admitted again so the inner owner opens both handles, which it closes itself when it
        // goes out of scope.
        m_io.admit(m_tree.nodePath(0), NodeAccess::ReadWrite);
        ASSERT_EQ(SearchKeypad(ending, m_tree.roots()), 1);
        opened.push_back(state.Hid_Handle);
        opened.push_back(state.Write_Handle);
    }
    // Only the held probe is closed, since the writer was never opened.
    m_keypad.release();
    opened.push_back(heldProbe);
    // The owner that ended closed its own two; the one released then its probe only.
    EXPECT_EQ(m_io.closed(), opened);
}

// The roots come from HID_SYSROOT, and a set HID_SYSROOT is named on standard error, so that
// one left in the environment does not hide the real keypad unnoticed.
TEST_F(KeypadSearchTest, RootsComeFromTheSysrootVariableWhichIsNamedOnStandardError) {
    m_tree.add(0, Keypad());
    const std::string prefix = m_dir.path().toStdString();
    // The caller's value is kept so it can be put back after the test changes the variable.
    const std::optional<std::string> previous =
        std::getenv("HID_SYSROOT") ? std::optional<std::string>(std::getenv("HID_SYSROOT"))
                                   : std::nullopt;
    ::setenv("HID_SYSROOT", prefix.c_str(), 1);
    ::testing::internal::CaptureStderr();
    // Read while the variable is set, with standard error captured to check the notice.
    const HidRoots roots = HidRootsFromEnvironment();
    const std::string notice = ::testing::internal::GetCapturedStderr();
    ::unsetenv("HID_SYSROOT");
    ::testing::internal::CaptureStderr();
    const HidRoots realRoots = HidRootsFromEnvironment();
    const std::string unsetNotice = ::testing::internal::GetCapturedStderr();
    // Restored before any check, so later tests see the environment as it was.
    previous ? ::setenv("HID_SYSROOT", previous->c_str(), 1) : ::unsetenv("HID_SYSROOT");

    EXPECT_EQ(SearchKeypad(m_keypad, roots), 1);
    EXPECT_NE(notice.find("HID_SYSROOT"), std::string::npos) << notice;
    EXPECT_NE(notice.find(prefix + "/sys"), std::string::npos) << notice;
    // The notice is a single line.
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
    // With the variable unset the roots are the system's own, and nothing is printed.
    EXPECT_EQ(realRoots.sysDir, "/sys");
    EXPECT_EQ(unsetNotice, "");
}

} // namespace
