#pragma once

#include "device/DeviceIo.h"
#include "device/HidRoots.h"
#include "device/KeypadHandles.h"

#include <cstdint>
#include <optional>
#include <string>

// Identity of one HID interface (a top-level collection of a hidraw node). Members are in the
// order the search compares them.
struct HidIdentity {
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0; // bcdDevice of the USB device; 0 for a device not on USB
    std::uint32_t usage = 0;
    std::uint32_t usagePage = 0;

    bool operator==(const HidIdentity&) const = default;
};

// The keypad's programming interface: Consumer Control (page 0x000C, usage 0x0001).
inline constexpr HidIdentity kKeypadIdentity{0xFFFF, 0x0200, 0x0101, 0x0001, 0x000C};

// Interfaces examined per search, counted in member-index order; a keypad enumerated later
// is not found.
inline constexpr int kMaxSearchedInterfaces = 40;

// A keypad node that a search could not open for want of permission.
struct RefusedNode {
    std::string devicePath;
    NodeAccess access = NodeAccess::WriteNonBlocking; // the open that was refused
    // The node's device as udev's events name it (NodeDevpath), which tells this node from
    // one of the same name that went before it; empty when it could not be read.
    std::string devpath{};

    bool operator==(const RefusedNode&) const = default;
};

// Looks for the keypad among the first kMaxSearchedInterfaces HID interfaces below `roots`
// (ListHidInterfaces: nodes in numeric order, collections in descriptor order); the first
// match wins. Identity comes first and from sysfs alone: vendor, product, usage page and usage,
// then the USB version of an interface that matched those, and only an interface that is the
// keypad is opened through the owner's device access, twice (Hid_Handle write-only
// non-blocking, Write_Handle read-write). An interface whose Hid_Handle does not open is passed
// over. A keypad the owner held before is released first. Returns 1 on a match: the owner
// holds the keypad (Write_Handle may be kNoHandle if only that open failed) and Out_Len is the
// interface's output report length. Returns 0 otherwise, with both handles kNoHandle. The
// caller sets Dev_Found. When `refused` is given it tells the keypad node refused for want of
// permission: the found keypad's node if its Write_Handle was refused, else, without a match,
// the first keypad node whose Hid_Handle was refused; nullopt when there was none. The keypad
// held, and a refused node, are known by their devpath too (NodeDevpath). Unreadable
// trees and malformed descriptors only pass interfaces over; nothing is thrown.
std::uint8_t SearchKeypad(KeypadHandles& keypad, const HidRoots& roots,
                          std::optional<RefusedNode>* refused = nullptr);
