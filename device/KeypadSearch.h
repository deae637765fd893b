#pragma once

#include "state/SharedState.h"
#include "device/DeviceIo.h"
#include "device/HidRoots.h"

#include <cstdint>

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

// Looks for the keypad among the HID interfaces below `roots`: the interfaces are the
// top-level collections of the nodes in <sysDir>/class/hidraw, nodes in numeric order
// (hidraw2 before hidraw10), collections in descriptor order; at most kMaxSearchedInterfaces
// of them are examined and the first match wins. Each interface is opened twice through `io`
// (Hid_Handle write-only non-blocking, Write_Handle read-write), then compared with
// kKeypadIdentity. Returns 1 on a match: Hid_Handle and Write_Handle stay open (Write_Handle
// may be kNoHandle if only that open failed) and Out_Len is the interface's output report
// length. Returns 0 otherwise, with every handle the search opened closed again and both
// handles kNoHandle. Unreadable nodes, refused opens and malformed descriptors only pass the
// interface over; nothing is thrown. Expects no keypad handle to be open.
std::uint8_t SearchKeypad(SharedState& state, const HidRoots& roots, DeviceIo& io);

// Closes Hid_Handle and then Write_Handle, each only if it is open, and marks both not open.
void ReleaseKeypad(SharedState& state, DeviceIo& io);
