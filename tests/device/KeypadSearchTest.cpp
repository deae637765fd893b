#include "DeviceTestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "device/KeypadSearch.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>

namespace {

// A Consumer page collection of the given usage with the keypad's 32-byte output report.
std::vector<std::uint8_t> ConsumerCollection(std::uint8_t usage) {
    std::vector<std::uint8_t> descriptor = SampleDescriptors::keypad();
    descriptor[3] = usage; // the Usage item before the collection
    return descriptor;
}

FixtureHidDevice Keypad() {
    return {};
}

FixtureHidDevice KeypadWith(void (*change)(FixtureHidDevice&)) {
    FixtureHidDevice device;
    change(device);
    return device;
}

FixtureHidDevice Keyboard() {
    FixtureHidDevice device;
    device.vendor = 0x046D;
    device.product = 0xC31C;
    device.reportDescriptor = SampleDescriptors::bootKeyboard();
    return device;
}

class KeypadSearchTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseKeypad(m_state, m_io); }

    std::uint8_t search() { return SearchKeypad(m_state, m_tree.roots(), m_io); }

    // The fixture node that `handle` is open on, if any.
    std::optional<unsigned> nodeOf(DeviceHandle handle, unsigned nodeCount) const {
        struct stat opened {};
        if (handle == kNoHandle || ::fstat(handle, &opened) != 0) {
            return std::nullopt;
        }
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
    SharedState m_state;
    ScriptedDeviceIo m_io;
};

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
        nodeCount = std::max(nodeCount, number + 1);
    }
    const std::uint8_t found = search();
    ASSERT_EQ(found, test.foundNode ? 1 : 0);
    if (test.foundNode) {
        EXPECT_EQ(nodeOf(m_state.Hid_Handle, nodeCount), test.foundNode);
        EXPECT_EQ(nodeOf(m_state.Write_Handle, nodeCount), test.foundNode);
        EXPECT_EQ(m_state.Out_Len, test.outLen);
    } else {
        EXPECT_EQ(m_state.Hid_Handle, kNoHandle);
        EXPECT_EQ(m_state.Write_Handle, kNoHandle);
        EXPECT_EQ(m_state.Out_Len, 0u);
    }
}

constexpr std::optional<unsigned> kNotFound;

INSTANTIATE_TEST_SUITE_P(
    FixtureTrees, SearchIdentity,
    ::testing::Values(
        IdentityCase{"Keypad", {{0, Keypad()}}, 0, 33},
        IdentityCase{
            "AfterOtherDevices",
            {{0, Keyboard()},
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
        IdentityCase{
            "OtherConsumerUsage",
            {{0, KeypadWith([](auto& d) { d.reportDescriptor = ConsumerCollection(0x02); })}},
            kNotFound,
            0},
        IdentityCase{"KeyboardCollectionOnly",
                     {{0, KeypadWith([](auto& d) {
                           d.reportDescriptor = SampleDescriptors::bootKeyboard();
                       })}},
                     kNotFound,
                     0},
        IdentityCase{"SecondCollectionTaken",
                     {{0, KeypadWith([](auto& d) {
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

TEST_F(KeypadSearchTest, WithoutKeypadExaminesFortyInterfacesAndLeavesNothingOpen) {
    // A FIFO without a reader refuses the non-blocking write-only open but not the read-write
    // one, so the search must close a handle of an interface it could not probe.
    for (unsigned number = 0; number <= kMaxSearchedInterfaces; ++number) {
        FixtureHidDevice device =
            number % 2 == 0 ? Keyboard() : KeypadWith([](auto& d) { d.usbVersion = 0x0100; });
        device.node = number % 3 == 0 ? FixtureNode::Fifo : FixtureNode::PlainFile;
        m_tree.add(number, device);
    }
    const int descriptorsBefore = OpenDescriptorCount();

    EXPECT_EQ(search(), 0);

    EXPECT_EQ(probes(), kMaxSearchedInterfaces);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(m_state.Hid_Handle, kNoHandle);
    EXPECT_EQ(m_state.Write_Handle, kNoHandle);
}

// Member indexes count top-level collections, not nodes.
TEST_F(KeypadSearchTest, KeypadBeyondTheFortiethInterfaceIsNotFound) {
    struct LimitCase {
        unsigned twoCollectionNodes;
        unsigned oneCollectionNodes;
        std::uint8_t found; // keypad at index 2 * twoCollectionNodes + oneCollectionNodes
    };
    for (const LimitCase& test : {LimitCase{19, 1, 1}, LimitCase{20, 0, 0}}) {
        SCOPED_TRACE(test.twoCollectionNodes);
        QTemporaryDir dir;
        HidFixtureTree tree(dir.path().toStdString());
        FixtureHidDevice twoCollections = Keyboard();
        twoCollections.reportDescriptor =
            Join({SampleDescriptors::bootKeyboard(), SampleDescriptors::bootMouse()});
        unsigned number = 0;
        for (; number < test.twoCollectionNodes; ++number) {
            tree.add(number, twoCollections);
        }
        for (; number < test.twoCollectionNodes + test.oneCollectionNodes; ++number) {
            tree.add(number, Keyboard());
        }
        tree.add(number, Keypad());

        SharedState state;
        EXPECT_EQ(SearchKeypad(state, tree.roots(), m_io), test.found);
        ReleaseKeypad(state, m_io);
    }
}

TEST_F(KeypadSearchTest, RefusedOpenIsHandledLikeTheOtherFailures) {
    m_tree.add(0, Keypad());
    m_tree.add(1, Keypad());

    // Without the probing handle the interface is passed over...
    m_io.refuse(m_tree.nodePath(0), NodeAccess::WriteNonBlocking);
    ASSERT_EQ(search(), 1);
    EXPECT_EQ(nodeOf(m_state.Hid_Handle, 2), 1u);
    ReleaseKeypad(m_state, m_io);

    // ...without the writing handle the keypad still counts as found.
    ScriptedDeviceIo writeRefused;
    writeRefused.refuse(m_tree.nodePath(0), NodeAccess::ReadWrite);
    ASSERT_EQ(SearchKeypad(m_state, m_tree.roots(), writeRefused), 1);
    EXPECT_EQ(nodeOf(m_state.Hid_Handle, 2), 0u);
    EXPECT_EQ(m_state.Write_Handle, kNoHandle);
    ReleaseKeypad(m_state, writeRefused);
}

TEST_F(KeypadSearchTest, ReleaseClosesProbingThenWritingHandleOnlyIfOpen) {
    ReleaseKeypad(m_state, m_io);
    EXPECT_TRUE(m_io.closed().empty());

    m_tree.add(0, Keypad());
    ASSERT_EQ(search(), 1);
    const std::vector<DeviceHandle> opened{m_state.Hid_Handle, m_state.Write_Handle};
    ReleaseKeypad(m_state, m_io);
    EXPECT_EQ(m_io.closed(), opened);
    EXPECT_EQ(m_state.Hid_Handle, kNoHandle);
    EXPECT_EQ(m_state.Write_Handle, kNoHandle);

    ReleaseKeypad(m_state, m_io);
    EXPECT_EQ(m_io.closed().size(), 2u);
}

TEST_F(KeypadSearchTest, RootsComeFromTheSysrootVariable) {
    m_tree.add(0, Keypad());
    const std::optional<std::string> previous =
        std::getenv("HID_SYSROOT") ? std::optional<std::string>(std::getenv("HID_SYSROOT"))
                                   : std::nullopt;
    ::setenv("HID_SYSROOT", m_dir.path().toLocal8Bit().constData(), 1);
    const HidRoots roots = HidRootsFromEnvironment();
    previous ? ::setenv("HID_SYSROOT", previous->c_str(), 1) : ::unsetenv("HID_SYSROOT");

    EXPECT_EQ(SearchKeypad(m_state, roots, m_io), 1);
}

} // namespace
