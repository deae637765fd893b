/*
 * Checks how ListHidInterfaces turns a fixture sysfs tree into one entry per top-level collection,
 * each with its node, running index, bus, identity, usage, report sizes and the folder of the USB
 * device it belongs to. The fixture builds the tree in a temporary folder and the tests read it
 * back through m_tree.roots(). A second test caps the count and skips the USB owner, then fills
 * one entry in afterwards with ReadUsbOwner. A third shows that a tree that does not exist gives
 * an empty list.
 */
#include "DeviceTestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "device/HidInterfaces.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

// The bus expected for every row not on USB, the virtual device included.
constexpr std::uint16_t kBluetoothBus = 0x0005;
// Both keypad interfaces are put on this port, which is why both are expected under a USB folder
// ending in /usb1/1-2.
constexpr unsigned kKeypadUsbPort = 2;

// A machine with the keypad's two interfaces on one USB device, a Bluetooth mouse whose
// controller is a USB device, and a virtual device with two collections.
class HidInterfacesTest : public ::testing::Test {
protected:
    // Node 10 is added before the others, yet it is expected last: the list follows numeric node
    // order, not the order of adding.
    HidInterfacesTest() {
        FixtureHidDevice keypadKeyboard;
        keypadKeyboard.usbPort = kKeypadUsbPort;
        keypadKeyboard.reportDescriptor = SampleDescriptors::bootKeyboard();
        FixtureHidDevice keypadProgramming;
        keypadProgramming.usbPort = kKeypadUsbPort;
        FixtureHidDevice bluetoothMouse;
        bluetoothMouse.vendor = 0x046D;
        bluetoothMouse.product = 0xB00E;
        bluetoothMouse.usbVersion = 0x0101; // the controller's
        bluetoothMouse.viaBluetoothController = true;
        bluetoothMouse.reportDescriptor = SampleDescriptors::bootMouse();
        FixtureHidDevice virtualDevice;
        // Without a USB version the device has no USB owner, so it is listed with version 0 and an
        // empty usbDeviceDir.
        virtualDevice.usbVersion.reset();
        // Two top-level collections in one descriptor give hidraw3 two entries, collection 0 and
        // collection 1.
        virtualDevice.reportDescriptor =
            Join({SampleDescriptors::bootKeyboard(), SampleDescriptors::vendorWithReportIds()});
        m_tree.add(10); // a second keypad, on a USB device of its own
        m_tree.add(0, keypadKeyboard);
        m_tree.add(1, keypadProgramming);
        m_tree.add(2, bluetoothMouse);
        m_tree.add(3, virtualDevice);
    }

    QTemporaryDir m_dir;
    // Declared after m_dir because members are built in declaration order and the tree's folder
    // comes from m_dir.path().
    HidFixtureTree m_tree{m_dir.path().toStdString()};
};

// One expected entry; node is the hidraw number and collection the index within that node's
// descriptor.
struct Row {
    unsigned node;
    std::size_t collection;
    std::uint16_t bus;
    std::uint32_t vendor, product, version;
    std::uint16_t usagePage, usage;
    std::uint32_t outputBytes, inputBytes;
    bool onKeypadUsbDevice;
};

// Rows follow node order and, within a node, collection order; the mouse has no output report,
// hence 0.
const Row kExpected[] = {
    {0, 0, kHidBusUsb, 0xFFFF, 0x0200, 0x0101, 0x0001, 0x0006, 2, 9, true},
    {1, 0, kHidBusUsb, 0xFFFF, 0x0200, 0x0101, 0x000C, 0x0001, 33, 9, true},
    {2, 0, kBluetoothBus, 0x046D, 0xB00E, 0, 0x0001, 0x0002, 0, 4, false},
    {3, 0, kBluetoothBus, 0xFFFF, 0x0200, 0, 0x0001, 0x0006, 2, 9, false},
    {3, 1, kBluetoothBus, 0xFFFF, 0x0200, 0, 0xFF00, 0x0001, 64, 17, false},
};

TEST_F(HidInterfacesTest, ListsEveryCollectionWithItsIdentityAndUsbOwner) {
    const std::vector<HidInterface> interfaces = ListHidInterfaces(m_tree.roots());
    // Five rows for hidraw0 to hidraw3 plus hidraw10's one entry gives 6.
    ASSERT_EQ(interfaces.size(), std::size(kExpected) + 1); // hidraw10 comes last
    std::string keypadUsbDevice;
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const Row& row = kExpected[i];
        const HidInterface& interface = interfaces[i];
        SCOPED_TRACE(interface.nodeName);
        // The index runs across nodes, so hidraw3's second collection has index 4.
        EXPECT_EQ(interface.index, i);
        EXPECT_EQ(interface.nodeName, "hidraw" + std::to_string(row.node));
        EXPECT_EQ(interface.devicePath, m_tree.nodePath(row.node));
        EXPECT_EQ(interface.collection, row.collection);
        EXPECT_EQ(interface.bus, row.bus);
        EXPECT_EQ(interface.vendor, row.vendor);
        EXPECT_EQ(interface.product, row.product);
        EXPECT_EQ(interface.version, row.version);
        EXPECT_EQ(interface.usagePage, row.usagePage);
        EXPECT_EQ(interface.usage, row.usage);
        EXPECT_EQ(interface.outputReportBytes, row.outputBytes);
        EXPECT_EQ(interface.inputReportBytes, row.inputBytes);
        if (row.onKeypadUsbDevice) {
            EXPECT_TRUE(interface.usbDeviceDir.ends_with("/usb1/1-2")) << interface.usbDeviceDir;
            keypadUsbDevice = interface.usbDeviceDir;
        } else {
            EXPECT_EQ(interface.usbDeviceDir, "");
        }
    }
    EXPECT_EQ(interfaces[0].usbDeviceDir, interfaces[1].usbDeviceDir);
    EXPECT_EQ(interfaces.back().nodeName, "hidraw10");
    // hidraw10 sits on a USB device of its own, so its folder must differ from the keypad's.
    EXPECT_NE(interfaces.back().usbDeviceDir, keypadUsbDevice);
}

TEST_F(HidInterfacesTest, ListsUpToTheLimitAndReadsTheUsbOwnerOnRequest) {
    // A limit of 4 stops after hidraw3's first collection: hidraw0, hidraw1 and hidraw2 give one
    // entry each, and hidraw3 the fourth.
    std::vector<HidInterface> interfaces = ListHidInterfaces(m_tree.roots(), 4, UsbOwner::Skip);
    ASSERT_EQ(interfaces.size(), 4u);
    EXPECT_EQ(interfaces[3].collection, 0u); // the limit falls inside hidraw3
    for (const HidInterface& interface : interfaces) {
        // Version is expected 0 here too, so it is read together with the USB owner.
        EXPECT_EQ(interface.version, 0u);
        EXPECT_EQ(interface.usbDeviceDir, "");
    }
    // Fills in version and usbDeviceDir for one entry only, here the keypad's programming
    // interface.
    ReadUsbOwner(m_tree.roots(), interfaces[1]);
    EXPECT_EQ(interfaces[1].version, 0x0101u);
    EXPECT_TRUE(interfaces[1].usbDeviceDir.ends_with("/usb1/1-2"));
}

TEST(HidInterfaces, MissingTreeListsNothing) {
    EXPECT_TRUE(ListHidInterfaces(HidRootsUnder("/nonexistent/padprog")).empty());
}

} // namespace
