/*
 * Builds boot keyboard reports from key usages, follows the keys held across input reports to find
 * key-downs, and maps the A and B usages to acknowledgement keys.
 */
#include "device/BootKeyboard.h"

#include "device/Transfer.h"

#include <algorithm>

namespace {
constexpr std::uint8_t kNoKey = 0x00;
constexpr std::uint8_t kErrorRollOver = 0x01;
} // namespace

BootKeyboardReport BootKeyboardKeysHeld(std::initializer_list<std::uint8_t> usages) {
    BootKeyboardReport report{};
    // Limits the copy to the six key places after byte 2: with seven usages the first six are
    // kept.
    const std::size_t count =
        std::min(usages.size(), kBootKeyboardReportBytes - kBootKeyboardKeysOffset);
    std::copy_n(usages.begin(), count, report.begin() + kBootKeyboardKeysOffset);
    return report;
}

std::vector<std::uint8_t> KeyDownTracker::keyDowns(std::span<const std::uint8_t> report) {
    std::vector<std::uint8_t> pressed;
    if (report.size() != kBootKeyboardReportBytes) {
        return pressed;
    }
    const auto keys = report.subspan(kBootKeyboardKeysOffset);
    // Checked before m_held is touched, so a rolled-over report gives no key-downs and does not
    // forget the keys held.
    if (std::find(keys.begin(), keys.end(), kErrorRollOver) != keys.end()) {
        return pressed;
    }
    for (const std::uint8_t usage : keys) {
        // With {0x04} held, report keys {0x04, 0x05, 0, ...} give {0x05}; 0 marks an empty place
        // and never counts.
        if (usage != kNoKey && std::find(m_held.begin(), m_held.end(), usage) == m_held.end()) {
            pressed.push_back(usage);
        }
    }
    // The whole key area replaces m_held, so a released key drops out and can count as going down
    // again later.
    std::copy(keys.begin(), keys.end(), m_held.begin());
    return pressed;
}

int AckKeyOfUsage(std::uint8_t usage) {
    switch (usage) {
    case kUsageKeyA:
        return kAckKeyA;
    case kUsageKeyB:
        return kAckKeyB;
    default:
        return 0;
    }
}
