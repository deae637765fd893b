/*
 * Fills in only whether the node exists and a fixed summary; the user is ignored.
 */
#include "device/NodePermissions.h"

#include "device/DeviceIo.h"

NodePermissions ReadNodePermissions(const std::string& path, UserId) {
    NodePermissions permissions;
    permissions.exists = DeviceNodeExists(path);
    permissions.summary = QStringLiteral("Windows opens a HID interface to every user");
    return permissions;
}
