/*
 * Builds a fake sysfs and /dev tree under a root folder so that HID search code can be tested
 * without real hardware. The constructor lays down the shared skeleton: the class and bus folders,
 * a USB root hub and the uhid misc device. Each add() then hangs one HID device below either a USB
 * interface, a Bluetooth link under a USB controller, or uhid, and gives it a hidraw entry and a
 * /dev node of the chosen kind. remove() undoes one add() by following its class link, and roots()
 * hands the same root to HidRootsUnder for the code under test.
 */
#include "tools/hidfixture/HidFixtureTree.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace SampleDescriptors {

std::vector<std::uint8_t> keypad() {
    return {
        0x05, 0x0C,       // Usage Page (Consumer)
        0x09, 0x01,       // Usage (Consumer Control)
        0xA1, 0x01,       // Collection (Application)
        0x15, 0x00,       //   Logical Minimum (0)
        0x26, 0xFF, 0x00, //   Logical Maximum (255)
        0x75, 0x08,       //   Report Size (8)
        0x95, 0x08,       //   Report Count (8)
        0x09, 0x01,       //   Usage (Consumer Control)
        0x81, 0x02,       //   Input (Data, Variable, Absolute)
        0x95, 0x20,       //   Report Count (32)
        0x09, 0x01,       //   Usage (Consumer Control)
        0x91, 0x02,       //   Output (Data, Variable, Absolute)
        0xC0,             // End Collection
    };
}

std::vector<std::uint8_t> bootKeyboard() {
    return {
        0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15,
        0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08,
        0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91,
        0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00,
        0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0,
    };
}

std::vector<std::uint8_t> bootMouse() {
    return {
        0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
        0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
        0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
        0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0,
    };
}

std::vector<std::uint8_t> mediaKeys() {
    return {
        0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x03,
        0x19, 0x00, 0x2A, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
    };
}

std::vector<std::uint8_t> vendorWithReportIds() {
    return {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
        0x00, 0x75, 0x08, 0x85, 0x01, 0x95, 0x07, 0x09, 0x01, 0x91, 0x02, // ID 1: 7-byte output
        0x85, 0x02, 0x95, 0x3F, 0x09, 0x01, 0x91, 0x02,                   // ID 2: 63-byte output
        0x85, 0x03, 0x95, 0x10, 0x09, 0x01, 0x81, 0x02,                   // ID 3: 16-byte input
        0xC0,
    };
}

std::vector<std::uint8_t> vendorWithoutReportIds() {
    return {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
        0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0x95, 0x40, 0x09, 0x01, 0x91, 0x02, 0xC0,
    };
}

} // namespace SampleDescriptors

namespace {

constexpr unsigned kUsbBusType = 0x0003;
constexpr unsigned kBluetoothBusType = 0x0005; // Bluetooth keyboards, also through uhid
constexpr unsigned kHidrawMajor = 243;
constexpr unsigned kRootHubVersion = 0x0101;
constexpr std::size_t kFormatBytes = 64;

// Truncates any earlier content, so rewriting a uevent replaces it. A failed flush throws
// std::runtime_error naming the path, which aborts the fixture's construction or the add() in
// progress.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A relative symbolic link at `at` to `target`, as sysfs makes them.
void linkTo(const fs::path& at, const fs::path& target) {
    // The target is made relative to the link's folder. For example, a link at
    // sys/class/hidraw/hidraw0 that points to sys/devices/x/hidraw/hidraw0 stores
    // ../../devices/x/hidraw/hidraw0, so the tree still resolves when the root folder is moved or
    // named differently.
    fs::create_symlink(target.lexically_relative(at.parent_path()), at);
}

// Formats the pattern into a fixed kFormatBytes buffer through snprintf and returns the result as
// a std::string.
template <typename... Args> std::string format(const char* pattern, Args... args) {
    char buffer[kFormatBytes];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// Makes the USB device at `dir` unless it is there already (a later interface of it).
void makeUsbDevice(const fs::path& dir, const fs::path& usbSubsystem, unsigned version,
                   const std::string& extraUevent) {
    // create_directories returns false when the folder already exists. A second interface on the
    // same port therefore keeps the first device's uevent, bcdDevice and subsystem link untouched.
    if (!fs::create_directories(dir)) {
        return;
    }
    writeFile(dir / "uevent", "DEVTYPE=usb_device\n" + extraUevent);
    writeFile(dir / "bcdDevice", format("%04x\n", version));
    linkTo(dir / "subsystem", usbSubsystem);
}

} // namespace

// Every folder is created with create_directories, so building over an existing tree adds nothing
// twice. The uhid files are written only when its folder is new.
HidFixtureTree::HidFixtureTree(fs::path root)
    : m_root(std::move(root)), m_sys(m_root / "sys"),
      m_usbBus(m_sys / "devices/pci0000:00/0000:00:14.0/usb1") {
    for (const char* dir :
         {"bus/usb", "bus/hid", "class/hidraw", "class/misc", "class/bluetooth"}) {
        fs::create_directories(m_sys / dir);
    }
    fs::create_directories(m_root / "dev");
    makeUsbDevice(m_usbBus, m_sys / "bus/usb", kRootHubVersion, "DEVNAME=bus/usb/001/001\n");
    const fs::path uhid = m_sys / "devices/virtual/misc/uhid";
    if (fs::create_directories(uhid)) {
        writeFile(uhid / "uevent", "MAJOR=10\nMINOR=239\nDEVNAME=uhid\n");
        linkTo(uhid / "subsystem", m_sys / "class/misc");
    }
}

std::string HidFixtureTree::add(unsigned number, const FixtureHidDevice& device) {
    // Without an explicit port, device number 0 goes to port 1 and number 3 goes to port 4. Two
    // devices given the same usbPort share one USB device and get separate interfaces.
    const unsigned port = device.usbPort != 0 ? device.usbPort : number + 1;
    const unsigned hidSequence = number + 1;
    fs::path parent = m_sys / "devices/virtual/misc/uhid";
    unsigned busType = kBluetoothBusType;
    // Devices without a USB version stay under uhid with the Bluetooth bus type.
    if (device.usbVersion) {
        const fs::path usbDevice = m_usbBus / format("1-%u", port);
        makeUsbDevice(usbDevice, m_sys / "bus/usb", *device.usbVersion,
                      format("PRODUCT=%x/%x/%x\n", device.vendor, device.product,
                             unsigned{*device.usbVersion}));
        // Takes the first free interface number. The first device on port 1 gets 1-1:1.0 and the
        // next one on that port gets 1-1:1.1.
        unsigned interfaceNumber = 0;
        while (fs::exists(usbDevice / format("1-%u:1.%u", port, interfaceNumber))) {
            ++interfaceNumber;
        }
        parent = usbDevice / format("1-%u:1.%u", port, interfaceNumber);
        fs::create_directories(parent);
        writeFile(parent / "uevent", device.viaBluetoothController
                                         ? "DEVTYPE=usb_interface\nINTERFACE=224/1/1\n"
                                         : "DEVTYPE=usb_interface\nINTERFACE=3/0/0\n");
        linkTo(parent / "subsystem", m_sys / "bus/usb");
        busType = kUsbBusType;
        // The connection name uses the HID sequence, so device number 2 sits at
        // bluetooth/hci0/hci0:3. The bus type reverts to Bluetooth even though a USB interface
        // lies above it.
        if (device.viaBluetoothController) {
            // The controller's host adapter and the remote device's connection below it.
            parent = parent / "bluetooth/hci0" / format("hci0:%u", hidSequence);
            fs::create_directories(parent);
            writeFile(parent / "uevent", "DEVTYPE=link\n");
            linkTo(parent / "subsystem", m_sys / "class/bluetooth");
            busType = kBluetoothBusType;
        }
    }

    // For example, a USB device with vendor 0x1234, product 0x5678 and number 0 is named
    // 0003:1234:5678.0001.
    const fs::path hidDevice =
        parent / format("%04X:%04X:%04X.%04X", busType, device.vendor, device.product, hidSequence);
    fs::create_directories(hidDevice);
    writeFile(hidDevice / "uevent",
              format("HID_ID=%04X:%08X:%08X\n", busType, device.vendor, device.product) +
                  "HID_NAME=Fixture HID device\n");
    writeFile(hidDevice / "report_descriptor",
              std::string(device.reportDescriptor.begin(), device.reportDescriptor.end()));
    linkTo(hidDevice / "subsystem", m_sys / "bus/hid");

    // The hidraw number is the caller's number itself, while the HID sequence is one higher.
    const std::string name = format("hidraw%u", number);
    const fs::path nodeDir = hidDevice / "hidraw" / name;
    fs::create_directories(nodeDir);
    writeFile(nodeDir / "uevent",
              format("MAJOR=%u\nMINOR=%u\n", kHidrawMajor, number) + "DEVNAME=" + name + "\n");
    writeFile(nodeDir / "dev", format("%u:%u\n", kHidrawMajor, number));
    linkTo(nodeDir / "subsystem", m_sys / "class/hidraw");
    linkTo(nodeDir / "device", hidDevice);
    // remove() finds the device again through this class link, so it must point at the node folder
    // inside the HID device.
    linkTo(m_sys / "class/hidraw" / name, nodeDir);

    const std::string node = nodePath(number);
    // Missing leaves the sysfs entries in place with no /dev node, and Symlink points the node at
    // whatever the caller gave. mkfifo failing, for instance because the node already exists,
    // throws.
    switch (device.node) {
    case FixtureNode::PlainFile:
        writeFile(node, "");
        break;
    case FixtureNode::Fifo:
        if (::mkfifo(node.c_str(), 0600) != 0) {
            throw std::runtime_error("cannot create FIFO " + node);
        }
        break;
    case FixtureNode::Symlink:
        fs::create_symlink(device.symlinkTarget, node);
        break;
    case FixtureNode::Missing:
        break;
    }
    return node;
}

void HidFixtureTree::remove(unsigned number) {
    const std::string name = format("hidraw%u", number);
    const fs::path classLink = m_sys / "class/hidraw" / name;
    // The class link resolves to <hid device>/hidraw/hidrawN, so going up two parents reaches the
    // HID device folder. The USB device and interface folders above it are left in place.
    const fs::path hidDevice = fs::canonical(classLink).parent_path().parent_path();
    fs::remove(nodePath(number));
    fs::remove(classLink);
    fs::remove_all(hidDevice);
}

HidRoots HidFixtureTree::roots() const {
    return HidRootsUnder(m_root.string());
}

std::string HidFixtureTree::nodePath(unsigned number) const {
    return (m_root / "dev" / format("hidraw%u", number)).string();
}
