#pragma once

// The keypad picture of the main window: 23 key images in a grid of four columns and six rows,
// and the legends laid over them. Each programmable key stands for one slot per mode.

#include "platform/Types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kKeySize = 71; // key images are square, in pixels

struct KeypadKey {
    std::string_view name;         // control name; also the image's object name
    int left, top;                 // client pixels
    std::optional<int> slotInMod0; // top-row keys only: their slot in "MOD0"
    int slotInMod1;                // the key's slot in "MOD1"
    std::string_view nameText;     // how the editor names the key
    std::string_view spokenName;   // how a screen reader names the key
    bool topRow() const { return slotInMod0.has_value(); }
    // The slot the key opens and shows in the given mode (0 = "MOD0", 1 = "MOD1").
    int slotFor(int modeFlag) const {
        return modeFlag == 0 && slotInMod0 ? *slotInMod0 : slotInMod1;
    }
    // What assistive technology calls the key in the given mode: "Key 7 / Home, slot 8".
    std::string accessibleName(int modeFlag) const {
        return "Key " + std::string(spokenName) + ", slot " + std::to_string(slotFor(modeFlag));
    }
};

// The 22 programmable keys. The top-row keys are clickable in both modes; the number-pad keys
// only in "MOD1".
inline constexpr std::array<KeypadKey, 22> kKeypadKeys = {{
    {"Key_9", 0, 2, 40, 2, "ESC", "Esc"},
    {"Key_10", 77, 2, 41, 4, "Tab", "Tab"},
    {"Key_11", 154, 2, 42, 3, "S", "S"},
    {"Key_12", 231, 2, 43, 36, "Excel", "Excel"},
    {"Key_13", 0, 79, std::nullopt, 0, "NumLock", "Num Lock"},
    {"Key_14", 77, 79, std::nullopt, 20, "/", "Slash"},
    {"Key_15", 154, 79, std::nullopt, 28, "*", "Asterisk"},
    {"Key_16", 231, 79, std::nullopt, 1, "BS", "Backspace"},
    {"Key_17", 0, 156, std::nullopt, 8, "7/Home", "7 / Home"},
    {"Key_18", 77, 156, std::nullopt, 16, "8", "8"},
    {"Key_19", 154, 156, std::nullopt, 24, "9/PgUp", "9 / Page Up"},
    {"Key_20", 231, 156, std::nullopt, 29, "-", "Minus"},
    {"Key_21", 0, 233, std::nullopt, 9, "4", "4"},
    {"Key_22", 77, 233, std::nullopt, 17, "5", "5"},
    {"Key_23", 154, 233, std::nullopt, 25, "6", "6"},
    {"Key_24", 231, 233, std::nullopt, 32, "+", "Plus"},
    {"Key_25", 0, 310, std::nullopt, 10, "1/End", "1 / End"},
    {"Key_26", 77, 310, std::nullopt, 18, "2", "2"},
    {"Key_27", 154, 310, std::nullopt, 26, "3/PgDn", "3 / Page Down"},
    {"Key_29", 0, 387, std::nullopt, 19, "0/Ins", "0 / Insert"},
    {"Key_30", 77, 387, std::nullopt, 13, "00", "Double zero"},
    {"Key_31", 154, 387, std::nullopt, 27, "./Del", "Decimal point / Delete"},
}};

// The tall Enter key: never programmable, never changes its picture.
struct FixedKey {
    std::string_view name;
    int left, top, width, height;
    std::string_view accessibleName; // what assistive technology calls it
};
inline constexpr FixedKey kEnterKey{"Key_28", 231, 310, 72, 145, "Key Enter, not programmable"};

struct KeypadLegend {
    std::string_view name; // control name
    std::string_view text;
    int left, top;
    int fontHeight;  // pixels
    bool modeLegend; // shown in "MOD0" only; the others are always shown
    // Every legend is white bold Tahoma, of its row's height.
    TFont font() const { return TFont{QStringLiteral("Tahoma"), fontHeight, true, clWhite}; }
};

inline constexpr std::array<KeypadLegend, 26> kKeypadLegends = {{
    {"Label12", "NumLock", 8, 104, 13, true},  {"Label13", "/", 106, 101, 16, true},
    {"Label14", "*", 183, 104, 16, true},      {"Label15", "Back", 244, 93, 13, true},
    {"Label16", "Space", 244, 110, 13, true},  {"Label17", "7", 30, 163, 13, true},
    {"Label18", "Home", 18, 192, 13, true},    {"Label19", "8", 107, 163, 13, true},
    {"Label20", "9", 185, 163, 13, true},      {"Label21", "PgUp", 174, 192, 13, true},
    {"Label22", "-", 260, 157, 19, true},      {"Label23", "4", 30, 243, 13, true},
    {"Label24", "5", 108, 243, 13, true},      {"Label25", "6", 184, 243, 13, true},
    {"Label26", "+", 259, 240, 16, true},      {"Label27", "1", 30, 316, 13, true},
    {"Label37", "End", 24, 345, 13, true},     {"Label28", "2", 108, 316, 13, true},
    {"Label29", "3", 183, 316, 13, true},      {"Label36", "PgDn", 174, 345, 13, true},
    {"Label30", "Enter", 251, 323, 13, false}, {"Label31", "0", 30, 393, 13, true},
    {"Label35", "Ins", 24, 415, 13, true},     {"Label32", "00", 103, 393, 13, true},
    {"Label33", ".", 185, 393, 13, true},      {"Label34", "Del", 178, 415, 13, true},
}};
