#include "device/KeypadAccessRules.h"

// Windows opens a HID interface to every user: there are no rules to check.
std::vector<KeypadAccessRuleFinding> CheckKeypadAccessRules(const QString&) {
    return {};
}
