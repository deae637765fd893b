/*
 * Reads HID input reports from a device node with poll and read, and backs the boot keyboard's
 * report source.
 */
#include "device/SlotTransfer.h"

#include "device/BootKeyboard.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

InputReport NodeReportSource::next(std::chrono::milliseconds timeout) {
    pollfd watched{m_handle, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    // An interrupted poll counts as a timeout, so the caller just asks again.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return InputReport{InputReport::Kind::TimedOut, {}, 0};
    }
    if (ready < 0) {
        return InputReport{InputReport::Kind::Failed, {}, errno};
    }
    std::vector<std::uint8_t> bytes(m_maxReportBytes);
    ssize_t count;
    do {
        count = ::read(m_handle, bytes.data(), bytes.size());
    } while (count < 0 && errno == EINTR);
    // A non-blocking read that finds nothing even though poll reported the node readable is also
    // treated as a timeout.
    if (count < 0 && errno == EAGAIN) {
        return InputReport{InputReport::Kind::TimedOut, {}, 0};
    }
    // End of file (0 bytes) is a failure with error 0.
    if (count <= 0) {
        return InputReport{InputReport::Kind::Failed, {}, count == 0 ? 0 : errno};
    }
    bytes.resize(static_cast<std::size_t>(count));
    return InputReport{InputReport::Kind::Report, std::move(bytes), 0};
}

std::unique_ptr<InputReportSource> KeyboardReports(const HidInterface&, DeviceHandle handle) {
    return std::make_unique<NodeReportSource>(handle, kBootKeyboardReportBytes);
}
