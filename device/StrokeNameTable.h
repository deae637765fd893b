#pragma once

// The names by which a person reads and writes a keystroke, wherever padprog shows or takes one
// (the backup document, padprog-cli list, the simulated keypad, messages): one name per HID
// keyboard usage (page 0x07) and one per bit of the modifier byte, each unique whatever its
// letter case. A stroke is written as its modifiers in bit order and its key, joined by '+'
// ("LCtrl+LShift+A", "NumLock+KP7"); a stroke of modifiers alone carries usage 0 ("LWin", the
// Windows key as the editor sends it), and the stroke 00 00 is "None". A usage without a name
// (the reserved ones) is written as the stroke's two bytes instead: "0x02 0xF0".

#include "device/KeyStroke.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct UsageName {
    std::uint8_t usage;
    std::string_view name;
};

// The modifier byte's bits, bit 0 first. Bits 0 to 6 are the HID modifiers. The top bit is the
// editor's NumLock state, which it sets in every stroke it composes while NumLock is on, and is
// named after it; the keypad sends the byte as HID defines it, so the computer receives that bit
// as the right GUI key, the right Windows key. It is also read as "RWin", which earlier versions
// of padprog-cli list wrote.
inline constexpr std::array<std::string_view, 8> kModifierBitNames = {
    "LCtrl", "LShift", "LAlt", "LWin", "RCtrl", "RShift", "RAlt", "NumLock",
};
inline constexpr std::size_t kNumLockBit = 7;
static_assert(kModifierBitNames[kNumLockBit] == "NumLock");
inline constexpr std::string_view kNumLockBitAsSent = "RWin";

// Every named usage, in usage order; the reserved usages have none. The Japanese keys
// (International1 to 5) carry the names of their legends; the others follow the HID usage
// tables.
inline constexpr auto kUsageNames = std::to_array<UsageName>({
    {0x00, "None"},
    {0x01, "ErrorRollOver"},
    {0x02, "POSTFail"},
    {0x03, "ErrorUndefined"},
    {0x04, "A"},
    {0x05, "B"},
    {0x06, "C"},
    {0x07, "D"},
    {0x08, "E"},
    {0x09, "F"},
    {0x0A, "G"},
    {0x0B, "H"},
    {0x0C, "I"},
    {0x0D, "J"},
    {0x0E, "K"},
    {0x0F, "L"},
    {0x10, "M"},
    {0x11, "N"},
    {0x12, "O"},
    {0x13, "P"},
    {0x14, "Q"},
    {0x15, "R"},
    {0x16, "S"},
    {0x17, "T"},
    {0x18, "U"},
    {0x19, "V"},
    {0x1A, "W"},
    {0x1B, "X"},
    {0x1C, "Y"},
    {0x1D, "Z"},
    {0x1E, "1"},
    {0x1F, "2"},
    {0x20, "3"},
    {0x21, "4"},
    {0x22, "5"},
    {0x23, "6"},
    {0x24, "7"},
    {0x25, "8"},
    {0x26, "9"},
    {0x27, "0"},
    {0x28, "Return"},
    {0x29, "Escape"},
    {0x2A, "Backspace"},
    {0x2B, "Tab"},
    {0x2C, "Space"},
    {0x2D, "Minus"},
    {0x2E, "Equal"},
    {0x2F, "LeftBracket"},
    {0x30, "RightBracket"},
    {0x31, "Backslash"},
    {0x32, "NonUSHash"},
    {0x33, "Semicolon"},
    {0x34, "Apostrophe"},
    {0x35, "Grave"},
    {0x36, "Comma"},
    {0x37, "Period"},
    {0x38, "Slash"},
    {0x39, "CapsLock"},
    {0x3A, "F1"},
    {0x3B, "F2"},
    {0x3C, "F3"},
    {0x3D, "F4"},
    {0x3E, "F5"},
    {0x3F, "F6"},
    {0x40, "F7"},
    {0x41, "F8"},
    {0x42, "F9"},
    {0x43, "F10"},
    {0x44, "F11"},
    {0x45, "F12"},
    {0x46, "PrintScreen"},
    {0x47, "ScrollLock"},
    {0x48, "Pause"},
    {0x49, "Insert"},
    {0x4A, "Home"},
    {0x4B, "PageUp"},
    {0x4C, "Delete"},
    {0x4D, "End"},
    {0x4E, "PageDown"},
    {0x4F, "Right"},
    {0x50, "Left"},
    {0x51, "Down"},
    {0x52, "Up"},
    {0x53, "KPNumLock"},
    {0x54, "KPSlash"},
    {0x55, "KPAsterisk"},
    {0x56, "KPMinus"},
    {0x57, "KPPlus"},
    {0x58, "KPEnter"},
    {0x59, "KP1"},
    {0x5A, "KP2"},
    {0x5B, "KP3"},
    {0x5C, "KP4"},
    {0x5D, "KP5"},
    {0x5E, "KP6"},
    {0x5F, "KP7"},
    {0x60, "KP8"},
    {0x61, "KP9"},
    {0x62, "KP0"},
    {0x63, "KPPeriod"},
    {0x64, "NonUSBackslash"},
    {0x65, "Application"},
    {0x66, "Power"},
    {0x67, "KPEqual"},
    {0x68, "F13"},
    {0x69, "F14"},
    {0x6A, "F15"},
    {0x6B, "F16"},
    {0x6C, "F17"},
    {0x6D, "F18"},
    {0x6E, "F19"},
    {0x6F, "F20"},
    {0x70, "F21"},
    {0x71, "F22"},
    {0x72, "F23"},
    {0x73, "F24"},
    {0x74, "Execute"},
    {0x75, "Help"},
    {0x76, "Menu"},
    {0x77, "Select"},
    {0x78, "Stop"},
    {0x79, "Again"},
    {0x7A, "Undo"},
    {0x7B, "Cut"},
    {0x7C, "Copy"},
    {0x7D, "Paste"},
    {0x7E, "Find"},
    {0x7F, "Mute"},
    {0x80, "VolumeUp"},
    {0x81, "VolumeDown"},
    {0x82, "LockingCapsLock"},
    {0x83, "LockingNumLock"},
    {0x84, "LockingScrollLock"},
    {0x85, "KPComma"},
    {0x86, "KPEqualSign"},
    {0x87, "Ro"},
    {0x88, "KatakanaHiragana"},
    {0x89, "Yen"},
    {0x8A, "Henkan"},
    {0x8B, "Muhenkan"},
    {0x8C, "International6"},
    {0x8D, "International7"},
    {0x8E, "International8"},
    {0x8F, "International9"},
    {0x90, "Lang1"},
    {0x91, "Lang2"},
    {0x92, "Lang3"},
    {0x93, "Lang4"},
    {0x94, "Lang5"},
    {0x95, "Lang6"},
    {0x96, "Lang7"},
    {0x97, "Lang8"},
    {0x98, "Lang9"},
    {0x99, "AlternateErase"},
    {0x9A, "SysReq"},
    {0x9B, "Cancel"},
    {0x9C, "Clear"},
    {0x9D, "Prior"},
    {0x9E, "Return2"},
    {0x9F, "Separator"},
    {0xA0, "Out"},
    {0xA1, "Oper"},
    {0xA2, "ClearAgain"},
    {0xA3, "CrSel"},
    {0xA4, "ExSel"},
    {0xB0, "KP00"},
    {0xB1, "KP000"},
    {0xB2, "ThousandsSeparator"},
    {0xB3, "DecimalSeparator"},
    {0xB4, "CurrencyUnit"},
    {0xB5, "CurrencySubunit"},
    {0xB6, "KPLeftParen"},
    {0xB7, "KPRightParen"},
    {0xB8, "KPLeftBrace"},
    {0xB9, "KPRightBrace"},
    {0xBA, "KPTab"},
    {0xBB, "KPBackspace"},
    {0xBC, "KPA"},
    {0xBD, "KPB"},
    {0xBE, "KPC"},
    {0xBF, "KPD"},
    {0xC0, "KPE"},
    {0xC1, "KPF"},
    {0xC2, "KPXor"},
    {0xC3, "KPCaret"},
    {0xC4, "KPPercent"},
    {0xC5, "KPLess"},
    {0xC6, "KPGreater"},
    {0xC7, "KPAmpersand"},
    {0xC8, "KPDoubleAmpersand"},
    {0xC9, "KPBar"},
    {0xCA, "KPDoubleBar"},
    {0xCB, "KPColon"},
    {0xCC, "KPHash"},
    {0xCD, "KPSpace"},
    {0xCE, "KPAt"},
    {0xCF, "KPExclamation"},
    {0xD0, "KPMemStore"},
    {0xD1, "KPMemRecall"},
    {0xD2, "KPMemClear"},
    {0xD3, "KPMemAdd"},
    {0xD4, "KPMemSubtract"},
    {0xD5, "KPMemMultiply"},
    {0xD6, "KPMemDivide"},
    {0xD7, "KPPlusMinus"},
    {0xD8, "KPClear"},
    {0xD9, "KPClearEntry"},
    {0xDA, "KPBinary"},
    {0xDB, "KPOctal"},
    {0xDC, "KPDecimal"},
    {0xDD, "KPHexadecimal"},
    {0xE0, "LeftControl"},
    {0xE1, "LeftShift"},
    {0xE2, "LeftAlt"},
    {0xE3, "LeftGUI"},
    {0xE4, "RightControl"},
    {0xE5, "RightShift"},
    {0xE6, "RightAlt"},
    {0xE7, "RightGUI"},
});

// The byte in two upper-case hexadecimal digits: "1F".
std::string HexByte(std::uint8_t byte);

// The usage's name; nullopt for a usage without one.
std::optional<std::string_view> NameOfUsage(std::uint8_t usage);

// The stroke as a person writes it: by name where its usage has one, else its two bytes.
std::string StrokeName(const KeyStroke& stroke);

// "LShift+A (02 04), B (00 05)": each stroke's name followed by its modifier byte and usage in
// hexadecimal, unless the name is already its bytes; empty for no strokes.
std::string StrokeNamesWithBytes(std::span<const KeyStroke> strokes);

// What a written stroke reads as: the stroke, or why the text is none.
struct ParsedStrokeName {
    std::optional<KeyStroke> stroke;
    std::string error; // a sentence for the user, naming the text; empty when `stroke` is set
};

// Reads a stroke written by name (any letter case; blanks around '+' are allowed) or as its two
// bytes ("0x02 0x04"). Each modifier may appear once, in any order; the key, if any, comes last.
ParsedStrokeName ParseStrokeName(std::string_view text);
