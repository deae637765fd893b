/*
 * Holds the first report of a record until the next report arrives, then decodes the pair, stores
 * a valid macro and chooses the acknowledgement by policy. A refused pair may start over when its
 * second report begins a record.
 */
#include "tools/keypad-sim/KeypadProtocol.h"

#include <utility>

ReportOutcome KeypadProtocol::receive(const KeypadReport& report) {
    if (!m_pendingFirst) {
        if (!BeginsRecord(report)) {
            return {AckKey::None, std::nullopt, "report does not begin a record: dropped"};
        }
        return begin(report, {});
    }
    // Clearing the pending report first means every second report ends the pending record,
    // whatever the decode finds.
    const KeypadReport first = *std::exchange(m_pendingFirst, std::nullopt);
    RecordCheck check = DecodeRecord(first, report);
    if (check.macro) {
        // Programming a slot again replaces its strokes.
        m_macros[check.macro->slot] = check.macro->strokes;
        return {m_policy == AckPolicy::Both ? AckKey::B : AckKey::None, std::move(check.macro), {}};
    }
    if (BeginsRecord(report)) {
        return begin(report, "record left without its second report: a new record begins");
    }
    return {AckKey::None, std::nullopt, "record refused: " + check.problem};
}

ReportOutcome KeypadProtocol::begin(const KeypadReport& report, std::string problem) {
    m_pendingFirst = report;
    // Any policy other than None answers a new record's first report with A.
    return {m_policy == AckPolicy::None ? AckKey::None : AckKey::A, std::nullopt,
            std::move(problem)};
}
