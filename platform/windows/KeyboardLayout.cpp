/*
 * Re-activates the current keyboard layout on Windows by synthesizing a Ctrl+Shift press and
 * release, then loading the layout named as current with KLF_ACTIVATE.
 */
#include "platform/KeyboardLayout.h"

#include <windows.h>

#include <array>

namespace {

// Room for the list of input layouts, as the design asks for it.
constexpr int kMaxLayouts = 255;

void Synthesize(BYTE virtualKey, DWORD flags) {
    keybd_event(virtualKey, static_cast<BYTE>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)), flags,
                0);
}

} // namespace

void ReactivateKeyboardLayout() {
    std::array<HKL, kMaxLayouts> layouts{};
    // With no input layouts installed there is nothing to switch, so no keys are sent.
    if (GetKeyboardLayoutList(kMaxLayouts, layouts.data()) < 1) {
        return;
    }
    Synthesize(VK_CONTROL, 0);
    Synthesize(VK_SHIFT, 0);
    Synthesize(VK_SHIFT, KEYEVENTF_KEYUP);
    Synthesize(VK_CONTROL, KEYEVENTF_KEYUP);
    std::array<wchar_t, KL_NAMELENGTH> name{};
    GetKeyboardLayoutNameW(name.data());
    LoadKeyboardLayoutW(name.data(), KLF_ACTIVATE);
}
