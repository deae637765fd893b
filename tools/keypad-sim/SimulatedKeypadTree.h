#pragma once

#include "device/KeypadSearch.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The device tree of a simulated keypad, in the layout the keypad search reads below
// HID_SYSROOT (<root>/sys/class/hidraw/..., <root>/dev/hidrawN). Like the real keypad it is
// one USB device with two HID interfaces, both vendor 0xFFFF and product 0x0200:
// - hidraw0, the keyboard interface (a boot keyboard), whose node is a FIFO the simulator
//   writes the acknowledgement keys to as input reports;
// - hidraw1, the programming interface (Consumer Control 0x000C/0x0001 with a 32-byte output
//   report without report ID), whose node is a FIFO the simulator reads the reports from.
struct SimulatedKeypadTree {
    std::string keyboardNode;
    std::string programmingNode;
};

// The keypad's own version; another one makes the tree a device padprog passes over.
inline constexpr auto kKeypadUsbVersion = static_cast<std::uint16_t>(kKeypadIdentity.version);

// Builds the tree in the existing, empty directory `root`; `usbVersion` is the USB device's
// bcdDevice. Also plugs the keypad in again after RemoveSimulatedKeypad. Throws
// std::runtime_error or std::filesystem::filesystem_error on failure.
SimulatedKeypadTree BuildSimulatedKeypadTree(const std::filesystem::path& root,
                                             std::uint16_t usbVersion);

// Unplugs the keypad from the tree in `root`: its nodes go as the kernel takes them away, the
// device nodes first. The tree's folders stay, so that it can be plugged in again.
void RemoveSimulatedKeypad(const std::filesystem::path& root);
