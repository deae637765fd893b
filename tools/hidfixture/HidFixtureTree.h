#pragma once

#include "device/HidRoots.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Report descriptors of common devices, byte for byte as such devices report them.
namespace SampleDescriptors {
// The keypad: one Consumer Control collection with a 32-byte output report, no report IDs.
std::vector<std::uint8_t> keypad();
// Boot keyboard: 8-byte input, 1-byte LED output report.
std::vector<std::uint8_t> bootKeyboard();
// Boot mouse: buttons and X/Y, no output report.
std::vector<std::uint8_t> bootMouse();
// Consumer Control (media keys) under report ID 2, input only.
std::vector<std::uint8_t> mediaKeys();
// Vendor page 0xFF00 with report IDs: outputs of 7 (ID 1) and 63 bytes (ID 2), a 16-byte input.
std::vector<std::uint8_t> vendorWithReportIds();
// Vendor page 0xFF00 without report IDs: 64-byte input and output reports.
std::vector<std::uint8_t> vendorWithoutReportIds();
} // namespace SampleDescriptors

// What stands at a fixture device's /dev path.
enum class FixtureNode : std::uint8_t {
    PlainFile, // an empty regular file: written reports pile up in it
    Fifo,      // a named pipe (opening it write-only non-blocking fails while nobody reads)
    Symlink,   // a symbolic link to FixtureHidDevice::symlinkTarget (e.g. /dev/full)
    Missing,   // nothing
};

// One hidraw device of a fixture tree; the defaults describe the keypad.
struct FixtureHidDevice {
    std::uint32_t vendor = 0xFFFF;
    std::uint32_t product = 0x0200;
    std::optional<std::uint16_t> usbVersion = 0x0101; // bcdDevice; nullopt: not a USB device
    // A Bluetooth HID device (bus 0x0005) of a Bluetooth controller that is the USB device
    // (usbVersion is the controller's bcdDevice), instead of a USB HID device.
    bool viaBluetoothController = false;
    // Root-hub port of the USB device; 0: a port of the node's own (its number + 1). Nodes
    // added with the same port are interfaces of one USB device, numbered in the order they
    // are added; the first of them sets the device's version and vendor and product ids.
    unsigned usbPort = 0;
    std::vector<std::uint8_t> reportDescriptor = SampleDescriptors::keypad();
    FixtureNode node = FixtureNode::PlainFile;
    std::string symlinkTarget;
};

// A directory tree shaped like the kernel's sysfs and /dev for hidraw devices, for searches
// that take their roots from it (see HidRoots): <root>/sys/class/hidraw/hidrawN links to the
// node's sysfs directory below its HID device, which hangs below a USB interface and a USB
// device on a root hub (or below the virtual uhid device when not on USB), with the uevent
// files, report_descriptor, bcdDevice and the subsystem and device links of the real tree;
// <root>/dev/hidrawN is the device node. The root hub's bcdDevice equals the keypad's
// version, so reading the version of the wrong USB device shows. A node's file permissions
// can be changed on its path like any file's. Failures throw
// std::runtime_error. The tree is not removed by this object.
class HidFixtureTree {
public:
    // Builds an empty tree (no hidraw node) in the existing directory `root`, or takes the tree
    // that is there already.
    explicit HidFixtureTree(std::filesystem::path root);

    // Adds node hidraw<number>; returns the path of its device node. Its sysfs entries come
    // first and the device node last, as the kernel makes them.
    std::string add(unsigned number, const FixtureHidDevice& device = {});
    // Takes node hidraw<number> away as the kernel does when its device goes: the device node
    // first, then its HID device's sysfs entries. The number may be added again.
    void remove(unsigned number);

    HidRoots roots() const;
    std::string nodePath(unsigned number) const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_sys;
    std::filesystem::path m_usbBus;
};
