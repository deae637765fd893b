/*
 * Converts keystrokes to and from the text a person reads, using the usage and modifier-bit tables
 * of the header. Names are matched regardless of ASCII letter case through sameName. Blanks and
 * tabs are trimmed around the whole text and around each '+'-separated part. ParseStrokeName tries
 * the two-byte form first and falls back to names. StrokeName writes the two-byte form only when
 * the usage has no name.
 */
#include "device/StrokeNameTable.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kJoin = '+';
constexpr std::string_view kByteLead = "0x";
constexpr std::size_t kByteDigits = 2;
// "0x02 0xF0": two bytes and the blank between them.
constexpr std::size_t kBytesFormLength = 2 * (kByteLead.size() + kByteDigits) + 1;
constexpr int kHexBase = 16;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lengths are compared too, so a name that begins another, like "F1" and "F12", does not match it.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Text of blanks and tabs alone trims to empty, which the parser refuses as a missing part.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Gives the bit number; "RWin" reads as the NumLock bit, so "NumLock+RWin" names that modifier
// twice and is refused.
std::optional<std::size_t> modifierBitOf(std::string_view name) {
    for (std::size_t bit = 0; bit < kModifierBitNames.size(); ++bit) {
        if (sameName(name, kModifierBitNames[bit])) {
            return bit;
        }
    }
    return sameName(name, kNumLockBitAsSent) ? std::optional(kNumLockBit) : std::nullopt;
}

std::optional<std::uint8_t> usageNamed(std::string_view name) {
    for (const UsageName& row : kUsageNames) {
        if (sameName(name, row.name)) {
            return row.usage;
        }
    }
    return std::nullopt;
}

int hexDigitValue(char c) {
    const char lower = lowerAscii(c);
    if (lower >= '0' && lower <= '9') {
        return lower - '0';
    }
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

// "0x0F" as a byte.
std::optional<std::uint8_t> byteOf(std::string_view text) {
    // Exactly four characters, "0x" in either case followed by two hexadecimal digits: "0X0f"
    // gives 15, while "0x1" or "0x123" is no byte.
    if (text.size() != kByteLead.size() + kByteDigits ||
        !sameName(text.substr(0, kByteLead.size()), kByteLead)) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text.substr(kByteLead.size())) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * kHexBase + digit;
    }
    return static_cast<std::uint8_t>(value);
}

std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result.append(text).push_back('"');
    return result;
}

ParsedStrokeName refused(std::string error) {
    return ParsedStrokeName{std::nullopt, std::move(error)};
}

const std::string kStrokeForm = "a stroke is its modifiers and its key joined by +, like "
                                "LShift+A or NumLock+KP7, or its two bytes, like 0x02 0x04";

} // namespace

std::string HexByte(std::uint8_t byte) {
    char text[kByteDigits + 1];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}

std::optional<std::string_view> NameOfUsage(std::uint8_t usage) {
    const auto row = std::find_if(kUsageNames.begin(), kUsageNames.end(),
                                  [usage](const UsageName& name) { return name.usage == usage; });
    return row != kUsageNames.end() ? std::optional(row->name) : std::nullopt;
}

std::string StrokeName(const KeyStroke& stroke) {
    const std::optional<std::string_view> key = NameOfUsage(stroke.usage);
    // A usage without a name, say 0xF0 with LShift, is written as both bytes, "0x02 0xF0", and no
    // modifier names.
    if (!key) {
        return std::string(kByteLead) + HexByte(stroke.modifier) + " " + std::string(kByteLead) +
               HexByte(stroke.usage);
    }
    std::string name;
    // Modifier names go in bit order, LCtrl before LShift, whatever order a parsed text gave them
    // in.
    for (std::size_t bit = 0; bit < kModifierBitNames.size(); ++bit) {
        if ((stroke.modifier >> bit) & 1U) {
            name.append(name.empty() ? "" : std::string(1, kJoin)).append(kModifierBitNames[bit]);
        }
    }
    // Usage 0 is left out when modifiers are named, so 0x08 0x00 is "LWin"; with no modifiers it
    // is written, so 0x00 0x00 is "None".
    if (stroke.usage != 0 || name.empty()) {
        name.append(name.empty() ? "" : std::string(1, kJoin)).append(*key);
    }
    return name;
}

std::string StrokeNamesWithBytes(std::span<const KeyStroke> strokes) {
    std::string text;
    const char* separator = "";
    for (const KeyStroke& stroke : strokes) {
        text += separator + StrokeName(stroke);
        // Bytes are added only after a name; a stroke already written as its bytes gets none.
        if (NameOfUsage(stroke.usage)) {
            text += " (" + HexByte(stroke.modifier) + " " + HexByte(stroke.usage) + ")";
        }
        separator = ", ";
    }
    return text;
}

ParsedStrokeName ParseStrokeName(std::string_view text) {
    const std::string_view whole = trimmed(text);
    // kBytesFormLength is 9, so the text must be two four-character bytes with one blank at index
    // 4 between them.
    if (whole.size() == kBytesFormLength && whole[kBytesFormLength / 2] == ' ') {
        const std::optional<std::uint8_t> modifier = byteOf(whole.substr(0, kBytesFormLength / 2));
        const std::optional<std::uint8_t> usage = byteOf(whole.substr(kBytesFormLength / 2 + 1));
        // When either half is no byte, the text is read as names instead, and any error comes from
        // that reading.
        if (modifier && usage) {
            return ParsedStrokeName{KeyStroke{*modifier, *usage}, {}};
        }
    }
    KeyStroke stroke;
    std::optional<std::string_view> keyName;
    std::size_t start = 0;
    // The `<=` gives one more pass after the last '+', so a trailing '+' or an empty text yields
    // an empty part, which is refused below.
    while (start <= whole.size()) {
        const std::size_t end = std::min(whole.find(kJoin, start), whole.size());
        const std::string_view part = trimmed(whole.substr(start, end - start));
        start = end + 1;
        if (part.empty()) {
            return refused(quoted(text) + " is not a stroke: " + kStrokeForm + ".");
        }
        // Anything after the key, a modifier too, is refused, so "A+LShift" fails.
        if (keyName) {
            return refused(quoted(text) + ": the key " + quoted(*keyName) +
                           " comes last, after the modifiers.");
        }
        // Modifiers are looked up before usages; a usage name such as "LeftShift" is a key, not a
        // modifier.
        if (const std::optional<std::size_t> bit = modifierBitOf(part)) {
            const auto mask = static_cast<std::uint8_t>(1U << *bit);
            if ((stroke.modifier & mask) != 0) {
                return refused(quoted(text) + " names the modifier " +
                               std::string(kModifierBitNames[*bit]) + " twice.");
            }
            stroke.modifier |= mask;
        } else if (const std::optional<std::uint8_t> usage = usageNamed(part)) {
            stroke.usage = *usage;
            keyName = part;
        } else {
            return refused(quoted(part) + " in " + quoted(text) +
                           " is the name of no key or modifier; " + kStrokeForm + ".");
        }
    }
    return ParsedStrokeName{stroke, {}};
}
