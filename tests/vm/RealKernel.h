#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

// The test guest's side of the real-kernel test bed (tests/vm). These helpers run inside the
// guest, where the keypad is a USB gadget on dummy_hcd and the kernel's USB, HID and input
// stacks are the real ones.

// The device node of the keypad's keyboard (/dev/input/eventN), found through sysfs by the
// name the keypad gives itself and the interface it sits on; waits up to `wait` for it to
// appear. nullopt when it did not.
std::optional<QString> KeypadKeyboardNode(std::chrono::milliseconds wait);

// The hidraw node of the keypad's programming interface (/dev/hidrawN), found the same way.
std::optional<QString> KeypadProgrammingNode(std::chrono::milliseconds wait);

// Left Shift with the letter a in slot 8, as the gadget receives it: 32 bytes, no report ID.
inline const QString kFirstReport = QStringLiteral("55080204FF") + QString(54, u'0');
inline const QString kSecondReport = QString(62, u'0') + QStringLiteral("05");

// One line of the gadget keypad's record of events (tools/keypad-sim): its kind ("report",
// "ack", "record" or "problem") and the rest of the line.
struct KeypadEvent {
    QString kind;
    QString fields;
    bool operator==(const KeypadEvent&) const = default;
};

void PrintTo(const KeypadEvent& event, std::ostream* out);

// What the gadget keypad did from the creation of this object on, from the record of events
// it keeps for the tests (the file PADPROG_VM_KEYPAD_EVENTS names).
class KeypadEvents {
public:
    KeypadEvents();

    // The reports, acknowledgements, records and problems, in order.
    std::vector<KeypadEvent> exchange() const;

private:
    static QList<QByteArray> lines();

    qsizetype m_before;
};
