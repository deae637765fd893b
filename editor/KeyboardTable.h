#pragma once

// The on-screen Japanese 109-key keyboard of the editor window, one row per key image.
// Header-only data: the editor builds its key images from it and the picture generator
// draws every key picture from it.

#include <array>
#include <cstdint>
#include <string_view>

// What a key's release does beyond swapping its picture.
enum class KeyKind : std::uint8_t {
    Common,   // hands base text, alternate text and code string to the composition step
    PadDigit, // numeric-pad digit: may first extend an Alt code, then composes like Common
    Windows,  // sets the Windows bit for one stroke, then composes like Common
    NumLock,  // toggles the editor's NumLock state; composes nothing
    Modifier, // Shift, Ctrl or Alt: locks with a double click (see kModifierKeys)
    CapsLock, // disabled; reacts to nothing
};

struct KeyboardKey {
    std::string_view name;           // control name; also the image's object name
    int x, y, width, height;         // position and size in client pixels
    std::string_view pressedPicture; // file name in BMP/; empty for Modifier and CapsLock keys
    std::string_view normalPicture;  // file name in BMP/; empty for Modifier and CapsLock keys
    std::string_view baseText;       // UTF-8
    std::string_view alternateText;  // UTF-8
    std::string_view codeString;     // "," + HID usage in decimal, exactly as passed on
    KeyKind kind;
};

enum class KeySide : std::uint8_t { Left, Right };

// The six modifier keys; their position and size are in kKeyboardKeys.
struct ModifierKey {
    std::string_view name;               // control name, as in kKeyboardKeys
    std::uint8_t bit;                    // bit in Mod_Flags and Mod_Lock
    std::string_view word;               // "Shift", "Ctrl" or "Alt"
    KeySide side;
    std::string_view pressPicture;       // loaded at every press
    std::string_view lockedPicture;      // loaded when a double click locks the key
    std::string_view singleClickPicture; // loaded at a single click
    std::string_view releasedPicture;    // loaded when the editor closes
};
