#pragma once

// The keypad among the HID interfaces of the machine: its programming interface and its
// keyboard interface, the boot keyboard of the same USB device, which sends the
// acknowledgement keys.

#include "device/HidInterfaces.h"

#include <optional>
#include <vector>

// The boot keyboard's top-level collection: Generic Desktop (0x01), Keyboard (0x06).
inline constexpr std::uint16_t kGenericDesktopPage = 0x01;
inline constexpr std::uint16_t kKeyboardUsage = 0x06;

// True when `interface` is the keypad's programming interface (kKeypadIdentity).
bool IsKeypadInterface(const HidInterface& interface);

// True when `interface` belongs to a device with the keypad's vendor and product, whatever
// its version, bus and collection.
bool HasKeypadIds(const HidInterface& interface);

// The first keypad interface among `interfaces` (listed with their USB owner) that the search
// examines (index below kMaxSearchedInterfaces): the one padprog programs.
std::optional<HidInterface> FindKeypadInterface(const std::vector<HidInterface>& interfaces);

// The keyboard interface of the USB device that owns `keypad`: the interface among
// `interfaces` whose collection is the boot keyboard and whose USB device is the keypad's.
// nullopt when there is none (or the keypad is on no USB device).
std::optional<HidInterface> FindKeyboardInterface(const std::vector<HidInterface>& interfaces,
                                                  const HidInterface& keypad);
