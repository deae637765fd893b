#pragma once

// The input reports of the keypad's keyboard interface, a boot keyboard. hidraw hands them
// over as the device sends them, without a report ID byte: 8 bytes, the modifier byte, a
// reserved byte and the usages (page 0x07) of up to six keys held down, 0 in unused places.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

inline constexpr std::size_t kBootKeyboardReportBytes = 8;
inline constexpr std::size_t kBootKeyboardKeysOffset = 2;
inline constexpr std::uint8_t kUsageKeyA = 0x04;
inline constexpr std::uint8_t kUsageKeyB = 0x05;

using BootKeyboardReport = std::array<std::uint8_t, kBootKeyboardReportBytes>;

// The report of the keys `usages` held down (at most six; more are left out), no modifier.
// No usages: the report of all keys released.
BootKeyboardReport BootKeyboardKeysHeld(std::initializer_list<std::uint8_t> usages);

// Follows the keys held down through a keyboard's input reports and tells which keys went
// down with each report, as a key-down event would.
class KeyDownTracker {
public:
    // The usages that `report` holds down and the report before did not, in report order.
    // A report of another length than kBootKeyboardReportBytes is not a boot keyboard report,
    // and a report of rolled-over keys (usage 0x01) tells nothing of the keys held: both leave
    // the keys held as they were and give no key-down.
    std::vector<std::uint8_t> keyDowns(std::span<const std::uint8_t> report);

private:
    std::array<std::uint8_t, kBootKeyboardReportBytes - kBootKeyboardKeysOffset> m_held{};
};

// The key code of the acknowledgement key (kAckKeyA, kAckKeyB) that the key of `usage` is;
// 0 for any other key.
int AckKeyOfUsage(std::uint8_t usage);
