/*
 * Turns keystrokes into readable text: the names of the set modifier bits, each with a plus sign,
 * then the key's base text; DescribeStrokes adds each stroke's two bytes in hexadecimal and joins
 * them.
 */
#include "editor/StrokeNames.h"

#include "editor/KeyboardTable.h"

#include <string_view>

namespace {

// The keypad takes the modifier byte as HID defines it: its top bit is the right GUI key.
constexpr std::size_t kTopBit = 7;
constexpr std::string_view kTopBitOnTheKeypad = "RWin";

} // namespace

std::string DescribeStroke(const KeyStroke& stroke) {
    std::string text;
    for (std::size_t bit = 0; bit < kModifierBitNames.size(); ++bit) {
        // Bits are read from the lowest up, so modifier 0x05 names bit 0 before bit 2.
        if ((stroke.modifier >> bit) & 1U) {
            text.append(bit == kTopBit ? kTopBitOnTheKeypad : kModifierBitNames[bit]).append("+");
        }
    }
    if (const KeyboardKey* key = findKeyOfUsage(stroke.usage)) {
        return text.append(key->baseText);
    }
    // An unknown usage keeps its modifier prefix.
    return text + "usage 0x" + HexByte(stroke.usage);
}

std::string DescribeStrokes(std::span<const KeyStroke> strokes) {
    std::string text;
    const char* separator = "";
    for (const KeyStroke& stroke : strokes) {
        // The separator is empty only before the first stroke, so the list starts with no comma.
        text += separator + DescribeStroke(stroke) + " (" + HexByte(stroke.modifier) + " " +
                HexByte(stroke.usage) + ")";
        separator = ", ";
    }
    return text;
}
