/*
 * Maps between native scan codes and US letter and digit keys using four rows of consecutive evdev
 * codes, each shifted by 8.
 */
#include "platform/KeyPositions.h"

#include <string_view>

namespace {

// One row of adjacent evdev key codes each.
struct KeyRow {
    std::uint32_t firstEvdevCode;
    std::string_view keys;
};
constexpr KeyRow kKeyRows[] = {
    {2, "1234567890"},
    {16, "QWERTYUIOP"},
    {30, "ASDFGHJKL"},
    {44, "ZXCVBNM"},
};
constexpr std::uint32_t kScanCodeOffset = 8;

} // namespace

TKeyCode KeyAtScanCode(std::uint32_t scanCode) {
    for (const KeyRow& row : kKeyRows) {
        const std::uint32_t first = row.firstEvdevCode + kScanCodeOffset;
        // The subtraction runs only after scanCode >= first, so it cannot wrap; e.g. scan code 24
        // is evdev 16, the first of the second row, giving 'Q'.
        if (scanCode >= first && scanCode - first < row.keys.size()) {
            return static_cast<TKeyCode>(row.keys[scanCode - first]);
        }
    }
    return 0;
}

std::optional<std::uint32_t> ScanCodeOfKey(char key) {
    for (const KeyRow& row : kKeyRows) {
        if (const std::size_t at = row.keys.find(key); at != std::string_view::npos) {
            return row.firstEvdevCode + kScanCodeOffset + static_cast<std::uint32_t>(at);
        }
    }
    return std::nullopt;
}
