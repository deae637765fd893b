/*
 * Finds the gadget keypad's device nodes by polling sysfs class directories until an entry's
 * uevent carries the keypad's name and a physical path ending in the wanted interface. It also
 * reads the gadget's record of events, giving only the lines written after a KeypadEvents object
 * was made.
 */
#include "RealKernel.h"

#include "Waiting.h"
#include "tools/keypad-sim/KeypadGadget.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The keypad's interfaces, in the order the gadget has them.
constexpr int kKeyboardInterface = 0;
// Matched against the "/inputN" suffix of the device's physical path.
constexpr int kProgrammingInterface = 1;

// The value of `key` in a uevent file ("KEY=value" lines; input devices quote theirs).
QString UeventValue(const QString& path, const QString& key) {
    // Gives an empty string when the file cannot be opened or has no such key. A quoted value
    // loses its first and last characters, so NAME="A B" gives A B.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(key + u'=')) {
            QString value = text.mid(key.size() + 1);
            return value.startsWith(u'"') ? value.mid(1, value.size() - 2) : value;
        }
    }
    return {};
}

// The node below /dev whose class directory entry (e.g. "input/event*") leads to a device
// with the keypad's name and its interface `interface`, as the device's uevent gives them
// under `nameKey` and `physKey`.
std::optional<QString> KeypadNode(const QString& classDir, const QString& pattern,
                                  const QString& devDir, const QString& nameKey,
                                  const QString& physKey, int interface,
                                  std::chrono::milliseconds wait) {
    const QString name = QStringLiteral("%1 %2").arg(kKeypadManufacturer, kKeypadProduct);
    const QString physSuffix = QStringLiteral("/input%1").arg(interface);
    std::optional<QString> found;
    // WaitUntil's result is not used: found stays nullopt when the deadline passed, and with a
    // wait of 0 ms the condition is looked at once.
    WaitUntil(
        [&] {
            const QDir nodes(classDir);
            for (const QString& node :
                 nodes.entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString uevent = nodes.filePath(node) + QStringLiteral("/device/uevent");
                if (UeventValue(uevent, nameKey) == name &&
                    UeventValue(uevent, physKey).endsWith(physSuffix)) {
                    // For example "/dev/input/" with "event3".
                    found = devDir + node;
                    return true;
                }
            }
            return false;
        },
        wait);
    return found;
}

} // namespace

std::optional<QString> KeypadKeyboardNode(std::chrono::milliseconds wait) {
    return KeypadNode(QStringLiteral("/sys/class/input"), QStringLiteral("event*"),
                      QStringLiteral("/dev/input/"), QStringLiteral("NAME"), QStringLiteral("PHYS"),
                      kKeyboardInterface, wait);
}

std::optional<QString> KeypadProgrammingNode(std::chrono::milliseconds wait) {
    return KeypadNode(QStringLiteral("/sys/class/hidraw"), QStringLiteral("hidraw*"),
                      QStringLiteral("/dev/"), QStringLiteral("HID_NAME"),
                      QStringLiteral("HID_PHYS"), kProgrammingInterface, wait);
}

void PrintTo(const KeypadEvent& event, std::ostream* out) {
    *out << event.kind.toStdString() << ' ' << event.fields.toStdString();
}

// Counts the lines already in the record, so exchange skips them.
KeypadEvents::KeypadEvents() : m_before(lines().size()) {}

std::vector<KeypadEvent> KeypadEvents::exchange() const {
    std::vector<KeypadEvent> kept;
    for (const QByteArray& line : lines().mid(m_before)) {
        // The first field is dropped. The second is the kind, and the rest, joined by spaces,
        // becomes the event's fields.
        const QStringList fields = QString::fromLatin1(line).split(u' ');
        if (fields.size() >= 2 &&
            QStringList{"report", "ack", "record", "problem"}.contains(fields[1])) {
            kept.push_back({fields[1], fields.mid(2).join(u' ')});
        }
    }
    return kept;
}

QList<QByteArray> KeypadEvents::lines() {
    QFile file(qEnvironmentVariable("PADPROG_VM_KEYPAD_EVENTS"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no keypad events in " << file.fileName().toStdString();
        return {};
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    // Drops the empty piece after the final newline and any blank lines, so counts taken at
    // construction and at exchange agree.
    lines.removeAll(QByteArray());
    return lines;
}
