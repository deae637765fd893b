#pragma once

// Programming one slot at a time without the keypad window: the two output reports of a
// record are written as soon as they are due, and the keypad's acknowledgements are read as
// key presses from its keyboard interface (see BootKeyboard.h), not from a window. The phase
// rule and the time-out are the window's: the first report is answered by A, the second by
// B (or A), and both must arrive within kAckTimeoutTicks ticks of the first write.

#include "device/DeviceIo.h"
#include "device/HidInterfaces.h"
#include "device/Transfer.h"
#include "state/SharedState.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

inline constexpr std::chrono::milliseconds kAckTimeout{kAckTimeoutTicks * kTickMs};

using TransferClock = std::chrono::steady_clock;

// The next input report of a device, as it arrives.
struct InputReport {
    enum class Kind : std::uint8_t { Report, TimedOut, Failed };
    Kind kind = Kind::TimedOut;
    std::vector<std::uint8_t> bytes; // the report, for Kind::Report
    // For Kind::Failed: errno of the read; 0 when the device is gone (the read took nothing).
    int error = 0;
};

// Where input reports come from.
class InputReportSource {
public:
    virtual ~InputReportSource() = default;
    // Waits at most `timeout` for the next report; a timeout of 0 only takes one that is
    // already there.
    virtual InputReport next(std::chrono::milliseconds timeout) = 0;
};

// The input reports of an open device node (on Linux a hidraw node, or a FIFO standing in for
// one), one read each.
class NodeReportSource final : public InputReportSource {
public:
    // `handle` is open for reading, non-blocking; not owned. A read takes at most
    // `maxReportBytes`: hidraw hands out one report per read (cut to that length), and a FIFO
    // standing in for a node as much as it holds.
    NodeReportSource(DeviceHandle handle, std::size_t maxReportBytes)
        : m_handle(handle), m_maxReportBytes(maxReportBytes) {}
    InputReport next(std::chrono::milliseconds timeout) override;

private:
    DeviceHandle m_handle;
    std::size_t m_maxReportBytes;
};

// The acknowledgements of the keypad's keyboard interface `keyboard`, open for reading as
// `handle` (not owned; both outlive the source): on Linux its input reports, read from its node
// (NodeReportSource). Windows keeps a keyboard's input reports to itself: there the keyboard's
// key presses are taken through Raw Input (RegisterRawInputDevices with RIDEV_INPUTSINK on a
// message-only window, so also while another window has the keyboard) and given as the boot
// keyboard reports they stand for; keys of other keyboards are passed over.
std::unique_ptr<InputReportSource> KeyboardReports(const HidInterface& keyboard,
                                                   DeviceHandle handle);

// How programming one slot ended.
enum class SlotTransferResult : std::uint8_t {
    Acknowledged,
    WriteFailed,             // a report could not be written
    NoFirstAcknowledgement,  // the keypad did not answer the first report in time
    NoSecondAcknowledgement, // it answered the first report but not the second in time
    InputFailed,             // the keyboard interface could not be read
};

struct SlotTransferOutcome {
    SlotTransferResult result = SlotTransferResult::Acknowledged;
    // errno of the failed write or read (InputReport::error with InputFailed); 0 with
    // WriteFailed when the system gave no reason or the write was short.
    int error = 0;
    // A short write: `written` of the report's `reportBytes` bytes; -1 for any other outcome.
    std::int64_t written = -1;
    std::size_t reportBytes = 0;
};

// Sends the record in `state.Prog_Record` through `state.Write_Handle` (reports of
// `state.Out_Len` bytes) and follows its acknowledgements from `acknowledgements` until the
// keypad has acknowledged both reports or `timeout` has passed since the first write, by the
// clock `now`. Input reports already waiting when it starts are passed over. Uses and leaves
// Prog_Step and Send_Req as the window's transfer does (Prog_Step ends at 0).
SlotTransferOutcome TransferSlot(SharedState& state, DeviceIo& io,
                                 InputReportSource& acknowledgements,
                                 std::chrono::milliseconds timeout,
                                 const std::function<TransferClock::time_point()>& now);
