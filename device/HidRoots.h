#pragma once

#include <string>
#include <string_view>

// Where the keypad search looks for the kernel's device trees. The program uses the real
// /sys and /dev; a prefix moves both below another directory of the same shape, so that the
// search can run against a prepared tree (tests, the simulated keypad).
struct HidRoots {
    std::string sysDir; // sysfs mount: hidraw nodes are listed in <sysDir>/class/hidraw
    std::string devDir; // device directory: a node named N opens as <devDir>/N
};

// The roots below `prefix`; an empty prefix gives the real /sys and /dev.
HidRoots HidRootsUnder(std::string_view prefix);

// The roots below the prefix named by the environment variable HID_SYSROOT (unset or empty:
// the real trees). A set prefix is named in one line on standard error. Only a program's
// entry step calls this, once.
HidRoots HidRootsFromEnvironment();
