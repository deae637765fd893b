/*
 * Programs one slot by writing its output reports and reading acknowledgement keys from the
 * keypad's keyboard interface. TransferSlot first drains the reports already waiting into a
 * KeyDownTracker. It then writes the first report, and writes the second once an acknowledgement
 * moves Prog_Step to kPhaseSecondReportDue. It ends when PhaseAfterKeyDown reaches
 * kPhaseAcknowledged. Each failure goes through Failed, so Prog_Step is back at kPhaseIdle
 * whichever way it returns.
 */
#include "device/SlotTransfer.h"

#include "device/BootKeyboard.h"

#include <cerrno>

namespace {

// Writes the report of the current phase; how it failed, if it did.
std::optional<SlotTransferOutcome> WritePhaseReport(const SharedState& state, DeviceIo& io) {
    const std::vector<std::uint8_t> report = ReportOfPhase(state);
    // Cleared so that a failed write that sets no errno reports 0, not an error left from an
    // earlier call.
    errno = 0;
    const std::int64_t written = io.write(state.Write_Handle, report);
    if (written == static_cast<std::int64_t>(report.size())) {
        return std::nullopt;
    }
    // A negative count is a failed write with errno as its reason; any other count below the full
    // length is a short write, reported with both byte counts and error 0.
    if (written < 0) {
        return SlotTransferOutcome{.result = SlotTransferResult::WriteFailed, .error = errno};
    }
    return SlotTransferOutcome{.result = SlotTransferResult::WriteFailed,
                               .written = written,
                               .reportBytes = report.size()};
}

SlotTransferOutcome Failed(SharedState& state, SlotTransferOutcome outcome) {
    state.Prog_Step = kPhaseIdle;
    return outcome;
}

} // namespace

SlotTransferOutcome TransferSlot(SharedState& state, DeviceIo& io,
                                 InputReportSource& acknowledgements,
                                 std::chrono::milliseconds timeout,
                                 const std::function<TransferClock::time_point()>& now) {
    using std::chrono::milliseconds;
    KeyDownTracker keys;
    // Key presses from before the first report acknowledge nothing; they only tell which keys
    // are held.
    for (;;) {
        const InputReport waiting = acknowledgements.next(milliseconds(0));
        if (waiting.kind == InputReport::Kind::Failed) {
            return Failed(state,
                          {.result = SlotTransferResult::InputFailed, .error = waiting.error});
        }
        if (waiting.kind == InputReport::Kind::TimedOut) {
            break;
        }
        keys.keyDowns(waiting.bytes);
    }

    // PhaseAfterKeyDown counts an acknowledgement only while Send_Req is 0, so clearing it lets
    // key presses advance the phase here.
    state.Send_Req = 0;
    state.Prog_Step = kPhaseFirstReport;
    if (const std::optional<SlotTransferOutcome> failed = WritePhaseReport(state, io)) {
        return Failed(state, *failed);
    }
    // Taken once, after the first write, so the second acknowledgement must also arrive within
    // `timeout` of that write.
    const TransferClock::time_point deadline = now() + timeout;
    for (;;) {
        if (state.Prog_Step == kPhaseSecondReportDue) {
            if (const std::optional<SlotTransferOutcome> failed = WritePhaseReport(state, io)) {
                return Failed(state, *failed);
            }
            state.Prog_Step = kPhaseSecondReport;
        }
        if (state.Prog_Step == kPhaseAcknowledged) {
            state.Prog_Step = kPhaseIdle;
            return SlotTransferOutcome{};
        }
        // Rounded up so that a remainder under a millisecond, say 0.4 ms, still waits 1 ms instead
        // of counting as passed.
        const auto left = std::chrono::ceil<milliseconds>(deadline - now());
        if (left <= milliseconds(0)) {
            return Failed(state, {.result = state.Prog_Step == kPhaseFirstReport
                                                ? SlotTransferResult::NoFirstAcknowledgement
                                                : SlotTransferResult::NoSecondAcknowledgement});
        }
        const InputReport input = acknowledgements.next(left);
        if (input.kind == InputReport::Kind::Failed) {
            return Failed(state, {.result = SlotTransferResult::InputFailed, .error = input.error});
        }
        for (const std::uint8_t usage : keys.keyDowns(input.bytes)) {
            // AckKeyOfUsage gives 0 for a usage that is no acknowledgement key; the others go
            // through PhaseAfterKeyDown in the order the report lists them.
            if (const int key = AckKeyOfUsage(usage); key != 0) {
                state.Prog_Step = PhaseAfterKeyDown(state, key);
            }
        }
    }
}
