#pragma once

#include "device/HidRoots.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Bus type of a USB HID device in HID_ID.
inline constexpr std::uint16_t kHidBusUsb = 0x0003;

// One HID interface of the machine: one top-level collection of a hidraw node, as the kernel
// describes it in sysfs. Listing interfaces reads sysfs only; no device node is opened.
// On Windows an interface is one of SetupAPI's HID interfaces, each a top-level collection,
// read through a handle that asks for no access: nodeName is its device instance ID, devicePath
// its device path, the version comes from HidD_GetAttributes whatever the bus, and
// usbDeviceDir is the instance ID of the USB device above it; the roots are not used.
struct HidInterface {
    // Place among all interfaces below the roots, from 0 (the member index of the keypad
    // search, which looks at the first kMaxSearchedInterfaces).
    std::size_t index = 0;
    std::string nodeName;       // the hidraw node, "hidraw3" (its entry in <sysDir>/class/hidraw)
    std::string devicePath;     // the node to open: <devDir>/<nodeName>
    std::size_t collection = 0; // place of this collection in the node's descriptor, from 0

    // From HID_ID of the node's HID device ("bus:vendor:product", hexadecimal); all three 0
    // when it cannot be read.
    std::uint16_t bus = 0; // 0x0003 USB, 0x0005 Bluetooth, 0x0006 virtual, ...
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;

    // From the report descriptor: the collection's usage, and its largest reports in bytes,
    // the report ID byte included (also without report IDs); 0 when it has none of the kind.
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint32_t outputReportBytes = 0;
    std::uint32_t inputReportBytes = 0;

    // The USB device that owns the HID device's USB interface, for bus 0x0003 only (see
    // ReadUsbOwner): its bcdDevice, and its sysfs directory with symbolic links resolved.
    // Interfaces of one USB device share the directory. Version 0 and an empty directory on
    // any other bus, for a HID device that hangs below no USB interface (a virtual device
    // that calls itself USB), and until the owner is read.
    std::uint32_t version = 0;
    std::string usbDeviceDir;
};

// Where the interfaces are listed from, and how the user sees the keypad among the system's
// devices, for doctor: on Linux "<sysDir>/class/hidraw" and "lsusb lists it as ffff:0200".
struct HidListing {
    std::string place;
    std::string keypadSeenBy;
};
HidListing DescribeHidListing(const HidRoots& roots);

inline constexpr std::size_t kAllHidInterfaces = std::numeric_limits<std::size_t>::max();

// Whether a listing reads each interface's USB owner (version and usbDeviceDir).
enum class UsbOwner : std::uint8_t { Read, Skip };

// The HID interfaces below `roots`, at most `maxInterfaces`, in member-index order: the nodes
// of <sysDir>/class/hidraw in numeric order (hidraw2 before hidraw10), each node's top-level
// collections in descriptor order. Per node it reads the HID device's uevent and report
// descriptor (one read call each); with UsbOwner::Read also each USB interface's owner. A
// node whose report descriptor cannot be read or parsed offers no interface. Missing or
// unreadable trees give fewer interfaces or none; nothing is thrown for what the trees hold.
std::vector<HidInterface> ListHidInterfaces(const HidRoots& roots,
                                            std::size_t maxInterfaces = kAllHidInterfaces,
                                            UsbOwner owner = UsbOwner::Read);

// Reads version and usbDeviceDir of `interface`, listed below `roots` with UsbOwner::Skip.
void ReadUsbOwner(const HidRoots& roots, HidInterface& interface);

// The device path of hidraw node `nodeName` below `roots`, as udev's events name it (DEVPATH:
// its sysfs directory below the sysfs root, "/devices/.../0003:FFFF:0200.0007/hidraw/hidraw1";
// not the node in the device folder). The kernel numbers every HID device anew, so a device
// plugged in later never has the path of one before it, even where it gets the same node name.
// Empty when the node is not listed below the roots.
std::string NodeDevpath(const HidRoots& roots, const std::string& nodeName);
