#include "device/HidRoots.h"

#include <cstdlib>

namespace {
constexpr const char* kSysRootVariable = "HID_SYSROOT";
} // namespace

HidRoots HidRootsUnder(std::string_view prefix) {
    const std::string base(prefix);
    return HidRoots{base + "/sys", base + "/dev"};
}

HidRoots HidRootsFromEnvironment() {
    const char* prefix = std::getenv(kSysRootVariable);
    return HidRootsUnder(prefix != nullptr ? prefix : "");
}
