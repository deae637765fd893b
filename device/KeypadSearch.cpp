#include "device/KeypadSearch.h"

#include "device/HidInterfaces.h"

namespace {

void CloseIfOpen(DeviceHandle& handle, DeviceIo& io) {
    if (handle != kNoHandle) {
        io.close(handle);
        handle = kNoHandle;
    }
}

// Everything of the keypad's identity that sysfs gives without walking up to the USB device.
bool MatchesBeforeVersion(const HidInterface& interface) {
    return interface.vendor == kKeypadIdentity.vendor &&
           interface.product == kKeypadIdentity.product &&
           interface.usage == kKeypadIdentity.usage &&
           interface.usagePage == kKeypadIdentity.usagePage;
}

} // namespace

std::uint8_t SearchKeypad(SharedState& state, const HidRoots& roots, DeviceIo& io,
                          std::optional<RefusedNode>* refused) {
    std::optional<RefusedNode> firstRefused;
    for (HidInterface& candidate :
         ListHidInterfaces(roots, kMaxSearchedInterfaces, UsbOwner::Skip)) {
        if (!MatchesBeforeVersion(candidate)) {
            continue;
        }
        ReadUsbOwner(roots, candidate);
        if (candidate.version != kKeypadIdentity.version) {
            continue;
        }
        const OpenedNode probe = io.open(candidate.devicePath, NodeAccess::WriteNonBlocking);
        if (probe.handle == kNoHandle) {
            if (probe.failure() == OpenFailure::Permission && !firstRefused) {
                firstRefused = RefusedNode{candidate.devicePath, NodeAccess::WriteNonBlocking};
            }
            continue;
        }
        const OpenedNode writer = io.open(candidate.devicePath, NodeAccess::ReadWrite);
        state.Hid_Handle = probe.handle;
        state.Write_Handle = writer.handle;
        state.Out_Len = candidate.outputReportBytes;
        if (refused != nullptr) {
            *refused = writer.failure() == OpenFailure::Permission
                           ? std::optional(RefusedNode{candidate.devicePath, NodeAccess::ReadWrite})
                           : std::nullopt;
        }
        return 1;
    }
    if (refused != nullptr) {
        *refused = firstRefused;
    }
    return 0;
}

void ReleaseKeypad(SharedState& state, DeviceIo& io) {
    CloseIfOpen(state.Hid_Handle, io);
    CloseIfOpen(state.Write_Handle, io);
}
