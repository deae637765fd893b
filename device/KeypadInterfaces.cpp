/*
 * Picks the keypad's programming interface out of a listed set by its full identity, and its boot
 * keyboard by a shared USB device directory; each search returns the first match in list order.
 */
#include "device/KeypadInterfaces.h"

#include "device/KeypadSearch.h"

#include <algorithm>

bool IsKeypadInterface(const HidInterface& interface) {
    // All five fields must match, so a differing version or usage page alone rejects the
    // interface.
    return HidIdentity{interface.vendor, interface.product, interface.version, interface.usage,
                       interface.usagePage} == kKeypadIdentity;
}

bool HasKeypadIds(const HidInterface& interface) {
    return interface.vendor == kKeypadIdentity.vendor &&
           interface.product == kKeypadIdentity.product;
}

std::optional<HidInterface> FindKeypadInterface(const std::vector<HidInterface>& interfaces) {
    const auto keypad =
        std::find_if(interfaces.begin(), interfaces.end(), [](const HidInterface& one) {
            // An interface at index kMaxSearchedInterfaces or above is skipped.
            return one.index < static_cast<std::size_t>(kMaxSearchedInterfaces) &&
                   IsKeypadInterface(one);
        });
    return keypad != interfaces.end() ? std::optional(*keypad) : std::nullopt;
}

std::optional<HidInterface> FindKeyboardInterface(const std::vector<HidInterface>& interfaces,
                                                  const HidInterface& keypad) {
    // If this were not checked, an empty directory would match every interface whose directory is
    // also empty.
    if (keypad.usbDeviceDir.empty()) {
        return std::nullopt;
    }
    const auto keyboard =
        std::find_if(interfaces.begin(), interfaces.end(), [&](const HidInterface& one) {
            return one.usbDeviceDir == keypad.usbDeviceDir &&
                   one.usagePage == kGenericDesktopPage && one.usage == kKeyboardUsage;
        });
    return keyboard != interfaces.end() ? std::optional(*keyboard) : std::nullopt;
}
