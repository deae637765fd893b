#pragma once

#include "tools/keypad-sim/KeypadProtocol.h"
#include "tools/keypad-sim/SimulatorCommon.h"

#include <chrono>
#include <deque>
#include <utility>
#include <vector>

// The keypad's answer to the reports it receives, whatever carries them: each report goes
// through KeypadProtocol, what came of it is said and recorded in the event log, and the
// acknowledgement it earns falls due `ackDelay` later. The caller types the due keys and
// reports each one back with typed(). The log must outlive the responder.
class KeypadResponder {
public:
    KeypadResponder(AckPolicy policy, std::chrono::milliseconds ackDelay, EventLog& events)
        : m_protocol(policy), m_ackDelay(ackDelay), m_events(events) {}

    void receive(const KeypadReport& report);

    // Milliseconds until the next acknowledgement falls due (0: it is due); -1 when none is
    // waiting. For poll().
    int msUntilNextAck() const;

    // The acknowledgements due now, oldest first; they are no longer waiting.
    std::vector<AckKey> takeDueAcks();

    // Says and records that `key` was typed.
    void typed(AckKey key);

    // Says which macro every programmed slot holds.
    void sayStoredMacros() const;

private:
    KeypadProtocol m_protocol;
    std::chrono::milliseconds m_ackDelay;
    EventLog& m_events;
    std::deque<std::pair<SimClock::time_point, AckKey>> m_dueAcks;
};
