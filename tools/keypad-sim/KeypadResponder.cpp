/*
 * Turns each report the keypad receives into console lines, event-log entries and timed
 * acknowledgements. receive hands the report to KeypadProtocol and acts on the outcome. Any
 * acknowledgement is queued with the time it falls due. Every entry gets the same delay on a
 * steady clock, so the deque stays in due order and msUntilNextAck and takeDueAcks only need to
 * look at its front.
 */
#include "tools/keypad-sim/KeypadResponder.h"

#include <algorithm>
#include <array>

namespace {

// "<slot> <mmuu>...": the slot, then each stroke as modifier and usage.
std::string StrokeFields(const KeypadMacro& macro) {
    std::string fields = std::to_string(macro.slot);
    for (const KeyStroke& stroke : macro.strokes) {
        // For example, slot 8 with strokes (02 04) and (00 05) gives "8 0204 0005".
        const std::array<std::uint8_t, 2> bytes = {stroke.modifier, stroke.usage};
        fields += " " + HexBytes(bytes);
    }
    return fields;
}

} // namespace

void KeypadResponder::receive(const KeypadReport& report) {
    const ReportOutcome outcome = m_protocol.receive(report);
    if (!outcome.problem.empty()) {
        Complain(outcome.problem);
        m_events.add("problem", outcome.problem);
    }
    if (outcome.macro) {
        Say("stored " + DescribeMacro(*outcome.macro));
        m_events.add("record", StrokeFields(*outcome.macro));
    } else if (BeginsRecord(report)) {
        Say("first report of a record for slot " + std::to_string(report[kRecordSlotOffset]) +
            " received");
    }
    if (outcome.ack != AckKey::None) {
        m_dueAcks.emplace_back(SimClock::now() + m_ackDelay, outcome.ack);
    }
}

int KeypadResponder::msUntilNextAck() const {
    if (m_dueAcks.empty()) {
        return -1;
    }
    // Rounding up keeps poll from waking just before the due time. For example, 0.3 ms left
    // becomes 1 ms, and an overdue entry is clamped to 0.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(m_dueAcks.front().first - SimClock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
}

std::vector<AckKey> KeypadResponder::takeDueAcks() {
    std::vector<AckKey> due;
    // Stops at the first entry not yet due; all entries behind it fall due later.
    while (!m_dueAcks.empty() && m_dueAcks.front().first <= SimClock::now()) {
        due.push_back(m_dueAcks.front().second);
        m_dueAcks.pop_front();
    }
    return due;
}

void KeypadResponder::typed(AckKey key) {
    const bool isA = key == AckKey::A;
    Say(isA ? "typed A" : "typed B");
    m_events.add("ack", isA ? "A" : "B");
}

void KeypadResponder::sayStoredMacros() const {
    for (const auto& [slot, strokes] : m_protocol.macros()) {
        Say("keypad holds " + DescribeMacro({slot, strokes}));
    }
}
