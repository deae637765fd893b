/*
 * Finds the keypad's programming interface among the listed HID interfaces and hands its two
 * opened nodes to the KeypadHandles. Identity fields from sysfs are compared first, and the USB
 * owner's version is read only for candidates that passed them. Only a full match is opened. A
 * probe open refused for want of permission is remembered, so a caller that found nothing can
 * still learn which node was refused.
 */
#include "device/KeypadSearch.h"

#include "device/HidInterfaces.h"

namespace {

// Everything of the keypad's identity that sysfs gives without walking up to the USB device.
bool MatchesBeforeVersion(const HidInterface& interface) {
    return interface.vendor == kKeypadIdentity.vendor &&
           interface.product == kKeypadIdentity.product &&
           interface.usage == kKeypadIdentity.usage &&
           interface.usagePage == kKeypadIdentity.usagePage;
}

} // namespace

std::uint8_t SearchKeypad(KeypadHandles& keypad, const HidRoots& roots,
                          std::optional<RefusedNode>* refused) {
    // Releasing before the loop means a search that ends without a match leaves the owner holding
    // no keypad.
    keypad.release();
    DeviceIo& io = keypad.io();
    std::optional<RefusedNode> firstRefused;
    for (HidInterface& candidate :
         ListHidInterfaces(roots, kMaxSearchedInterfaces, UsbOwner::Skip)) {
        if (!MatchesBeforeVersion(candidate)) {
            continue;
        }
        // The version is read here, only for interfaces whose vendor, product, usage and usage
        // page already matched.
        ReadUsbOwner(roots, candidate);
        if (candidate.version != kKeypadIdentity.version) {
            continue;
        }
        const OpenedNode probe = io.open(candidate.devicePath, NodeAccess::WriteNonBlocking);
        if (probe.handle == kNoHandle) {
            // Only the first keypad node refused for permission is kept. Failures for other
            // reasons are passed over without a record.
            if (probe.failure() == OpenFailure::Permission && !firstRefused) {
                firstRefused = RefusedNode{candidate.devicePath, NodeAccess::WriteNonBlocking,
                                           NodeDevpath(roots, candidate.nodeName)};
            }
            continue;
        }
        // A failed read-write open does not reject the match; hold takes the writer as it is, and
        // the refusal is reported below.
        const OpenedNode writer = io.open(candidate.devicePath, NodeAccess::ReadWrite);
        const std::string devpath = NodeDevpath(roots, candidate.nodeName);
        keypad.hold(candidate.devicePath, devpath, probe.handle, writer,
                    candidate.outputReportBytes);
        if (refused != nullptr) {
            *refused = writer.failure() == OpenFailure::Permission
                           ? std::optional(
                                 RefusedNode{candidate.devicePath, NodeAccess::ReadWrite, devpath})
                           : std::nullopt;
        }
        return 1;
    }
    if (refused != nullptr) {
        *refused = firstRefused;
    }
    return 0;
}
