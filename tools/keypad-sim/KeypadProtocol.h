#pragma once

#include "tools/keypad-sim/KeypadRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How the simulated keypad answers the reports of a record. A real keypad answers both.
enum class AckPolicy : std::uint8_t {
    Both,      // A after the first report, B after the second
    FirstOnly, // A after the first report, nothing after the second
    None,      // never answers
};

// The key the keypad types to acknowledge a report.
enum class AckKey : std::uint8_t { None, A, B };

// What one received report led to.
struct ReportOutcome {
    AckKey ack = AckKey::None;        // the key to type in answer
    std::optional<KeypadMacro> macro; // the record this report completed, now stored
    std::string problem;              // why a report or a pending record was dropped; may be set
                                      // together with `ack` when a new record replaced it
};

// The keypad's handling of programming records: a report that begins a record is held and
// answered with A; the next report completes it, the record is checked, stored under its slot
// and answered with B. A completing report that fails the check but begins a record itself
// starts a new record (the program gave up on the old one and sent a new one); otherwise the
// pending record is dropped unanswered. A report that neither begins nor completes a record
// is dropped unanswered. Nothing is thrown.
class KeypadProtocol {
public:
    explicit KeypadProtocol(AckPolicy policy) : m_policy(policy) {}

    ReportOutcome receive(const KeypadReport& report);

    // The strokes stored for each slot that was programmed.
    const std::map<int, std::vector<KeyStroke>>& macros() const { return m_macros; }

private:
    ReportOutcome begin(const KeypadReport& report, std::string problem);

    AckPolicy m_policy;
    std::optional<KeypadReport> m_pendingFirst;
    std::map<int, std::vector<KeyStroke>> m_macros;
};
