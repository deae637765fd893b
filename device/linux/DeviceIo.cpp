/*
 * Gives device node access through POSIX calls. open chooses flags from NodeAccess and returns
 * errno beside the handle. write returns the byte count, or -1 with errno set. Both retry a call
 * that a signal interrupts.
 */
#include "device/DeviceIo.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

OpenedNode SystemDeviceIo::open(const std::string& path, NodeAccess access) {
    // Any access other than the two non-blocking ones opens the node blocking, for reading and
    // writing.
    int flags = O_RDWR;
    if (access == NodeAccess::WriteNonBlocking) {
        flags = O_WRONLY | O_NONBLOCK;
    } else if (access == NodeAccess::ReadNonBlocking) {
        flags = O_RDONLY | O_NONBLOCK;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? OpenedNode{kNoHandle, errno} : OpenedNode{fd, 0};
}

std::int64_t SystemDeviceIo::write(DeviceHandle handle, std::span<const std::uint8_t> bytes) {
    if (handle == kNoHandle) {
        // Sets errno as a failed write would, so callers treat a missing handle like any other
        // write error.
        errno = EBADF;
        return -1;
    }
    ssize_t written;
    do {
        written = ::write(handle, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written;
}

void SystemDeviceIo::close(DeviceHandle handle) {
    ::close(handle);
}

// hidraw's errors for a node whose device went, USB's for a device cut off during the write.
bool MeansDeviceGone(int error) {
    return error == ENODEV || error == ENXIO || error == ESHUTDOWN;
}

bool DeviceNodeExists(const std::string& path) {
    std::error_code unknown;
    // This overload reports errors through the error_code instead of throwing; a node that cannot
    // be checked counts as absent.
    return std::filesystem::exists(path, unknown);
}
