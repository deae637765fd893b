#pragma once

#include <cstdint>

// One keystroke of a macro as the programming record carries it: the HID keyboard modifier
// byte and the key's HID usage (page 0x07).
struct KeyStroke {
    std::uint8_t modifier = 0;
    std::uint8_t usage = 0;
    bool operator==(const KeyStroke&) const = default;
};
