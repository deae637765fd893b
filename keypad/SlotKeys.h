#pragma once

// Which key of the keypad picture stands for a slot, and in which mode.

#include "keypad/KeypadTable.h"

#include <optional>

// The mode button's caption, by Mode_Flag.
inline constexpr const char* kModeCaptions[] = {"MOD0", "MOD1"};

struct SlotKey {
    int modeFlag = 0;               // the mode in which the key opens the slot
    const KeypadKey* key = nullptr; // a row of kKeypadKeys
};

// The key that opens `slot`, with its mode; nullopt for a slot no key uses. No slot belongs to
// two keys or to one key in both modes.
constexpr std::optional<SlotKey> KeyOfSlot(int slot) {
    for (const KeypadKey& key : kKeypadKeys) {
        if (key.slotInMod0 == slot) {
            return SlotKey{0, &key};
        }
        if (key.slotInMod1 == slot) {
            return SlotKey{1, &key};
        }
    }
    return std::nullopt;
}
