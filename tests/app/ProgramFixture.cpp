#include "ProgramFixture.h"

#include "ControlLookup.h"
#include "platform/SyntheticInput.h"

#include <QCoreApplication>
#include <QFile>

namespace {

constexpr int kTicksToFirstSearch = 3;
constexpr int kReportBytes = 33;

} // namespace

ProgramTest::ProgramTest()
    : m_tree(m_devices.path().toStdString()), m_keypadNode(m_tree.add(0)),
      m_program(m_tree.roots(), m_io) {
    if (!m_program.start()) {
        throw std::runtime_error("the program did not start");
    }
    // Time passes only through tick(): a real tick while a slow step runs (a save flushing to
    // a busy disk) would shift every count of ticks.
    keypad().Timer1.SetEnabled(false);
    keypad().Show();
}

ProgramTest::~ProgramTest() = default;

void ProgramTest::tick(int times) {
    for (int i = 0; i < times; ++i) {
        // As in the event loop, what the window system reported since the last tick (a window
        // shown and activated) is taken before the tick.
        QCoreApplication::processEvents();
        keypad().Timer1Timer(nullptr);
    }
}

void ProgramTest::findKeypad() {
    tick(kTicksToFirstSearch);
    ASSERT_EQ(state().Dev_Found, 1);
    ASSERT_EQ(statusText(), "USB Keyboard Device get");
}

void ProgramTest::switchMode() {
    const TBitBtn& button = *keypad().BitBtn1;
    SyntheticInput::ClickAt(keypad(), button.Left() + button.Width() / 2,
                            button.Top() + button.Height() / 2);
}

void ProgramTest::clickKeypadKey(std::string_view name, TMouseButton button) {
    ClickControl(keypad(), name, button);
}

void ProgramTest::clickEditorKey(std::string_view name) {
    ClickControl(editor(), name);
}

void ProgramTest::doubleClickEditorKey(std::string_view name) {
    clickEditorKey(name);
    clickEditorKey(name);
}

void ProgramTest::clickEditorButton(TSpeedButton& button) {
    SyntheticInput::ClickAt(editor(), button.Left() + button.Width() / 2,
                            button.Top() + button.Height() / 2);
}

void ProgramTest::keypadTypes(TKeyCode key) {
    SyntheticInput::TypeKey(keypad(), key);
}

QByteArray ProgramTest::reportsReceived() const {
    return readFileBytes(QString::fromStdString(m_keypadNode));
}

QString ProgramTest::look(std::string_view name) {
    const QString file = ControlNamed<TImage>(keypad(), name).Picture().fileName();
    return file.endsWith("/BMP/2.bmp") ? "marked" : file.endsWith("/BMP/1.bmp") ? "plain" : file;
}

QByteArray expectedReport(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    QByteArray report(kReportBytes, '\0');
    for (const auto& [index, value] : bytes) {
        report[index] = static_cast<char>(value);
    }
    return report;
}
