/*
 * Sorts an errno from opening a device node into the OpenFailure kinds callers act on; 0 means the
 * open succeeded.
 */
#include "device/DeviceIo.h"

#include <cerrno>

OpenFailure OpenFailureOf(int error) {
    switch (error) {
    case 0:
        return OpenFailure::None;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return OpenFailure::Absent;
    case EACCES:
    case EPERM:
        return OpenFailure::Permission;
    case EBUSY:
        return OpenFailure::Busy;
    default:
        return OpenFailure::Other;
    }
}
