#include "device/DeviceIo.h"

#include "platform/windows/WideText.h"

#include <windows.h>

#include <cerrno>

namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The access and flags of each way of opening; every handle shares the device with other
// holders for reading and writing. The search's probe handle is overlapped, the one reports
// are written through synchronous.
struct OpenMode {
    DWORD access;
    DWORD flags;
};

OpenMode ModeOf(NodeAccess access) {
    switch (access) {
    case NodeAccess::WriteNonBlocking:
        return {GENERIC_WRITE, FILE_FLAG_OVERLAPPED};
    case NodeAccess::ReadWrite:
        return {GENERIC_WRITE | FILE_READ_DATA, 0};
    case NodeAccess::ReadNonBlocking:
        // A keyboard, whose input reports Windows keeps to itself: they come through Raw Input
        // (KeyboardReports), and the handle only holds the interface, which asks for no access.
        return {0, 0};
    }
    return {0, 0};
}

// The errno value that stands for a Windows error of opening or writing a device, so that the
// callers judge it as they judge Linux's.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_REMOVED:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return ENODEV;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_USER_BUFFER:
        return EINVAL;
    default:
        return EIO;
    }
}

// A DeviceHandle holds a Windows handle in its low 32 bits, which are all Windows gives a
// handle meaning in (so that 32- and 64-bit processes can share them); INVALID_HANDLE_VALUE is
// kNoHandle.
DeviceHandle ToDeviceHandle(HANDLE handle) {
    return static_cast<DeviceHandle>(HandleToLong(handle));
}

HANDLE ToWindowsHandle(DeviceHandle handle) {
    return LongToHandle(handle);
}

static_assert(kNoHandle == -1, "INVALID_HANDLE_VALUE's low 32 bits are -1");

} // namespace

OpenedNode SystemDeviceIo::open(const std::string& path, NodeAccess access) {
    const OpenMode mode = ModeOf(access);
    const HANDLE handle =
        CreateFileW(WidePath(FilePath(QByteArray::fromStdString(path))).c_str(), mode.access,
                    kShareReadWrite, nullptr, OPEN_EXISTING, mode.flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return OpenedNode{kNoHandle, ErrnoOf(GetLastError())};
    }
    return OpenedNode{ToDeviceHandle(handle), 0};
}

std::int64_t SystemDeviceIo::write(DeviceHandle handle, std::span<const std::uint8_t> bytes) {
    if (handle == kNoHandle) {
        errno = EBADF;
        return -1;
    }
    DWORD written = 0;
    if (!WriteFile(ToWindowsHandle(handle), bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr)) {
        errno = ErrnoOf(GetLastError());
        return -1;
    }
    return written;
}

void SystemDeviceIo::close(DeviceHandle handle) {
    CloseHandle(ToWindowsHandle(handle));
}

bool MeansDeviceGone(int error) {
    return error == ENODEV;
}

bool DeviceNodeExists(const std::string& path) {
    const HANDLE handle = CreateFileW(WidePath(FilePath(QByteArray::fromStdString(path))).c_str(),
                                      0, kShareReadWrite, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND;
    }
    CloseHandle(handle);
    return true;
}
