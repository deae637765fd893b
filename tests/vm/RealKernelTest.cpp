// padprog on a real Linux kernel: the keypad is a USB gadget (padprog-keypad-sim --gadget) on
// dummy_hcd, found through the default /sys and /dev, its acknowledgements typed through its
// own keyboard and read by Qt's evdev keyboard plugin. The windows are driven by clicks while
// the program's real timers run. Runs only inside the test guest (run-vm).

#include "RealKernel.h"
#include "TestSupport.h"

#include "app/Program.h"
#include "editor/KeyboardTable.h"
#include "editor/TForm2.h"
#include "keypad/KeypadTable.h"
#include "keypad/TForm1.h"
#include "platform/SyntheticInput.h"

#include <QFile>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The first search comes on the third 300 ms tick; the transfer takes three ticks, or ends
// in failure after ten.
constexpr auto kSearchTime = 3s;
constexpr auto kTransferTime = 5s;

// Left Shift with the letter a in slot 8, as the gadget receives it: 32 bytes, no report ID.
const QString kFirstReport =
    QStringLiteral("550802" "04FF") + QString(54, u'0');
const QString kSecondReport = QString(62, u'0') + QStringLiteral("05");

struct KeypadEvent {
    QString kind;
    QString fields;
    bool operator==(const KeypadEvent&) const = default;
};

void PrintTo(const KeypadEvent& event, std::ostream* out) {
    *out << event.kind.toStdString() << ' ' << event.fields.toStdString();
}

// A key press that reached a control, with the scan code the input stack gave it.
struct KeyArrival {
    int key;
    quint32 scanCode;
};

// Notes every key press that reaches the watched widget.
class KeyRecorder final : public QObject {
public:
    std::vector<KeyArrival> presses;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            presses.push_back({key->key(), key->nativeScanCode()});
        }
        return QObject::eventFilter(watched, event);
    }
};

class RealKernel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("HID_SYSROOT"));
        m_program.emplace(HidRootsFromEnvironment(), m_io);
        ASSERT_TRUE(m_program->start());
        keypad().Show();
        keypad().Memo1->widget()->installEventFilter(&m_keys);
        m_keypadEventsBefore = readKeypadEvents().size();
    }

    static QList<QByteArray> readKeypadEvents() {
        QFile file(qEnvironmentVariable("PADPROG_VM_KEYPAD_EVENTS"));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no keypad events in " << file.fileName().toStdString();
            return {};
        }
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    TForm1& keypad() { return m_program->keypadWindow(); }
    TForm2& editor() { return m_program->editorWindow(); }
    QString status() { return keypad().StatusBar->DisplayedText(); }

    bool waitForStatus(const QString& text, std::chrono::milliseconds deadline) {
        return RunEventsUntil([&] { return status() == text; }, deadline);
    }

    void clickAt(TForm& form, const TControl& control) {
        SyntheticInput::ClickAt(form, control.Left() + control.Width() / 2,
                                control.Top() + control.Height() / 2);
    }
    void clickKeypadKey(std::string_view name) {
        const auto key = std::find_if(kKeypadKeys.begin(), kKeypadKeys.end(),
                                      [&](const KeypadKey& row) { return row.name == name; });
        SyntheticInput::ClickAt(keypad(), key->left + kKeySize / 2, key->top + kKeySize / 2);
    }
    void clickEditorKey(std::string_view name) {
        const KeyboardKey* key = findKeyboardKey(name);
        SyntheticInput::ClickAt(editor(), key->x + key->width / 2, key->y + key->height / 2);
    }

    // What a user does to give key "7/Home" of "MOD1" (slot 8) the macro Shift+A.
    void programShiftAIntoKey17() {
        clickAt(keypad(), *keypad().BitBtn1);
        clickKeypadKey("Key_17");
        ASSERT_TRUE(editor().Visible());
        clickEditorKey("KeyShift1L");
        clickEditorKey("KeyShift1L"); // a double click locks it
        clickEditorKey("KeyA");
        ASSERT_EQ(editor().KeyCodex->Text(), "Shift+A");
        clickAt(editor(), *editor().SpeedButton2);
        ASSERT_TRUE(keypad().Visible());
    }

    void expectSlot8Files() const {
        EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyNum8.txt")), "2,04\r\n");
        EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyCode8.txt")), "Shift+A\r\n");
        EXPECT_EQ(readFileBytes(m_dir.slotFile("LineBuf8.txt")), "7\r\n");
    }

    // The keypad's reports, acknowledgements and records since the test began, in order.
    std::vector<KeypadEvent> keypadExchange() const {
        std::vector<KeypadEvent> kept;
        for (const QByteArray& line : readKeypadEvents().mid(m_keypadEventsBefore)) {
            const QStringList fields = QString::fromLatin1(line).split(u' ');
            if (fields.size() >= 2 && QStringList{"report", "ack", "record", "problem"}.contains(fields[1])) {
                kept.push_back({fields[1], fields.mid(2).join(u' ')});
            }
        }
        return kept;
    }

    PreparedWorkDir m_dir;
    PosixDeviceIo m_io;
    std::optional<Program> m_program;
    KeyRecorder m_keys;
    qsizetype m_keypadEventsBefore = 0;
};

TEST_F(RealKernel, OneMacroTravelsFromTheEditorToTheKeypadAndBack) {
    ASSERT_TRUE(waitForStatus("USB Keyboard Device get", kSearchTime)) << status().toStdString();
    ASSERT_NO_FATAL_FAILURE(programShiftAIntoKey17());
    ASSERT_TRUE(waitForStatus("Program OK", kTransferTime)) << status().toStdString();

    EXPECT_EQ(keypadExchange(), (std::vector<KeypadEvent>{{"report", kFirstReport},
                                                         {"ack", "A"},
                                                         {"report", kSecondReport},
                                                         {"record", "8 0204"},
                                                         {"ack", "B"}}));
    // Both letters came through the kernel's input stack (synthetic keys carry no scan code).
    ASSERT_EQ(m_keys.presses.size(), 2U);
    EXPECT_EQ(m_keys.presses[0].key, Qt::Key_A);
    EXPECT_EQ(m_keys.presses[1].key, Qt::Key_B);
    EXPECT_NE(m_keys.presses[0].scanCode, 0U);
    expectSlot8Files();
}

} // namespace
