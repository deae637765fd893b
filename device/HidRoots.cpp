/*
 * Builds the sysfs and device directory pair that the keypad search uses, placed below a prefix
 * that may come from HID_SYSROOT.
 */
#include "device/HidRoots.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr const char* kSysRootVariable = "HID_SYSROOT";
} // namespace

HidRoots HidRootsUnder(std::string_view prefix) {
    const std::string base(prefix);
    // A prefix "/tmp/t" gives "/tmp/t/sys" and "/tmp/t/dev"; an empty prefix gives "/sys" and
    // "/dev".
    return HidRoots{base + "/sys", base + "/dev"};
}

HidRoots HidRootsFromEnvironment() {
    const char* prefix = std::getenv(kSysRootVariable);
    // A string_view cannot be built from a null pointer, so an unset variable is passed on as an
    // empty prefix.
    const HidRoots roots = HidRootsUnder(prefix != nullptr ? prefix : "");
    if (prefix != nullptr && *prefix != '\0') {
        // A variable left in the environment would hide the real keypad without a word.
        std::fprintf(stderr,
                     "padprog: %s is set: the keypad is searched in %s and %s, not in /sys and "
                     "/dev\n",
                     kSysRootVariable, roots.sysDir.c_str(), roots.devDir.c_str());
    }
    return roots;
}
