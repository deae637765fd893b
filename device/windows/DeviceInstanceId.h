#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// The device instance ID a device interface's path is made of, in the path's own case:
// "\\?\HID#VID_FFFF&PID_0200#7&1a2b&0&0000#{4d1e55b2-...}" is an interface of
// "HID\VID_FFFF&PID_0200\7&1a2b&0&0000". Hotplug names a device by it, and Raw Input's keyboard
// and the search's HID interface of one keypad share it.
inline std::wstring DeviceInstanceIdOfPath(std::wstring_view path) {
    constexpr std::wstring_view kDevicePathPrefix = L"\\\\?\\";
    if (path.starts_with(kDevicePathPrefix)) {
        path.remove_prefix(kDevicePathPrefix.size());
    }
    if (const std::size_t classPart = path.rfind(L"#{"); classPart != std::wstring_view::npos) {
        path = path.substr(0, classPart);
    }
    std::wstring id(path);
    std::replace(id.begin(), id.end(), L'#', L'\\');
    return id;
}
