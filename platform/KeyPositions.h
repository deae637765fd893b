#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <optional>

// The letter and digit keys by their position on the keyboard, named as a US keyboard labels
// them, and the native scan codes that X11, Wayland and Qt's evdev and libinput input report
// for them: the Linux input (evdev) key code + 8, which is also the X key code.

// The key at the position of native scan code `scanCode`: its upper-case letter or digit as
// a TKeyCode; 0 for a scan code of any other key.
TKeyCode KeyAtScanCode(std::uint32_t scanCode);

// The native scan code of the key labelled `key` ('A' to 'Z', '0' to '9'); nullopt for any
// other character.
std::optional<std::uint32_t> ScanCodeOfKey(char key);
