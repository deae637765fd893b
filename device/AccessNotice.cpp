/*
 * Turns a refused node, or an errno from opening the keypad's node for reading and writing, into a
 * KeypadProblem.
 */
#include "device/AccessNotice.h"

KeypadProblem RefusalProblem(const RefusedNode& node) {
    return {
        .kind = KeypadProblemKind::Refused, .devicePath = node.devicePath, .access = node.access};
}

KeypadProblem ReadWriteOpenProblem(const std::string& devicePath, int error) {
    // EACCES and EPERM become Refused with ReadWrite access; any other errno, EBUSY included, is
    // kept as OpenFailed.
    if (OpenFailureOf(error) == OpenFailure::Permission) {
        return RefusalProblem({devicePath, NodeAccess::ReadWrite});
    }
    return {.kind = KeypadProblemKind::OpenFailed, .devicePath = devicePath, .error = error};
}
