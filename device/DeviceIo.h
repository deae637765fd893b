#pragma once

#include "platform/DeviceHandle.h"

#include <cstdint>
#include <span>
#include <string>

// How a device node is opened.
enum class NodeAccess : std::uint8_t {
    WriteNonBlocking, // write-only, non-blocking: the handle the search probes the keypad with
    ReadWrite,        // read and write, blocking: the handle output reports are written through
    ReadNonBlocking,  // read-only, non-blocking: a handle input reports are read from
};

// Why a device node could not be opened.
enum class OpenFailure : std::uint8_t {
    None,       // it was opened
    Absent,     // no such node or device (ENOENT, ENODEV, ENXIO, ENOTDIR)
    Permission, // the user may not open it (EACCES, EPERM)
    Busy,       // another holder keeps it (EBUSY)
    Other,      // any other error
};

// The class of the open error `error` (an errno value; 0 gives None).
OpenFailure OpenFailureOf(int error);

// The outcome of one open.
struct OpenedNode {
    DeviceHandle handle = kNoHandle; // the open handle, or kNoHandle
    int error = 0;                   // errno of the failed open; 0 when it opened

    OpenFailure failure() const { return OpenFailureOf(error); }
};

// Access to device nodes. All device I/O of the keypad goes through this interface, so that
// tests can stand in for a device. Handles belong to the caller, who closes each one it got.
class DeviceIo {
public:
    virtual ~DeviceIo() = default;

    // Opens the node at `path` (close-on-exec). On failure the handle is kNoHandle and the
    // error says why (missing, refused for want of permission, no such device, busy).
    virtual OpenedNode open(const std::string& path, NodeAccess access) = 0;

    // Writes `bytes` with one write call; returns the count of bytes written, or -1 when the
    // write failed (also for kNoHandle), with errno set.
    virtual std::int64_t write(DeviceHandle handle, std::span<const std::uint8_t> bytes) = 0;

    // Closes an open handle; the result is not checked.
    virtual void close(DeviceHandle handle) = 0;
};

// Whether the error `error` of a write (an errno value) says the device is no longer there.
bool MeansDeviceGone(int error);

// Whether a device node is at `path`, whether or not it may be opened.
bool DeviceNodeExists(const std::string& path);

// The device access the program uses: the system's own open, write and close (on Linux the
// POSIX calls; on Windows CreateFileW, WriteFile and CloseHandle, whose errors are given as the
// errno values that mean the same).
class SystemDeviceIo final : public DeviceIo {
public:
    OpenedNode open(const std::string& path, NodeAccess access) override;
    std::int64_t write(DeviceHandle handle, std::span<const std::uint8_t> bytes) override;
    void close(DeviceHandle handle) override;
};
