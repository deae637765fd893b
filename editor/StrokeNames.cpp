#include "editor/StrokeNames.h"

#include "editor/KeyboardTable.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr std::size_t kHexByteChars = 3; // two digits and the terminating nul

// The HID keyboard modifier byte, bit 0 first.
constexpr std::array<std::string_view, 8> kModifierNames = {
    "LCtrl", "LShift", "LAlt", "LWin", "RCtrl", "RShift", "RAlt", "RWin",
};

// The legend of the first key of the editor's keyboard that sends `usage`.
std::optional<std::string_view> UsageName(std::uint8_t usage) {
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (key.codeString.size() < 2) {
            continue;
        }
        const std::string_view digits = key.codeString.substr(1);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && end == digits.data() + digits.size() && value == usage) {
            return key.baseText;
        }
    }
    return std::nullopt;
}

} // namespace

std::string HexByte(std::uint8_t byte) {
    char text[kHexByteChars];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}

std::string DescribeStroke(const KeyStroke& stroke) {
    std::string text;
    for (std::size_t bit = 0; bit < kModifierNames.size(); ++bit) {
        if ((stroke.modifier >> bit) & 1U) {
            text.append(kModifierNames[bit]).append("+");
        }
    }
    if (const std::optional<std::string_view> name = UsageName(stroke.usage)) {
        return text.append(*name);
    }
    return text + "usage 0x" + HexByte(stroke.usage);
}

std::string DescribeStrokes(std::span<const KeyStroke> strokes) {
    std::string text;
    const char* separator = "";
    for (const KeyStroke& stroke : strokes) {
        text += separator + DescribeStroke(stroke) + " (" + HexByte(stroke.modifier) + " " +
                HexByte(stroke.usage) + ")";
        separator = ", ";
    }
    return text;
}
