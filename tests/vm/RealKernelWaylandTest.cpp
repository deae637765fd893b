// padprog as a native Wayland client of sway on a real Linux kernel, sway reading the machine's
// own input devices through libinput: the gadget keypad's acknowledgements travel USB, HID,
// evdev, libinput, sway and Qt's Wayland client, as on a desktop with the keypad plugged in.
// The clicks come from a uinput pointer. Runs only inside the test guest (run-vm), as root,
// where udev has described the input devices; real time passes, so every wait has a deadline.

#include "DesktopView.h"
#include "RealKernel.h"
#include "SwayDesktop.h"
#include "TestSupport.h"
#include "Waiting.h"

#include "editor/EditorLayout.h"
#include "editor/TForm2.h"
#include "keypad/KeypadWindowLayout.h"
#include "keypad/KeypadWindowSize.h"
#include "state/SharedState.h"
#include "tools/keypad-sim/KeypadGadget.h"

#include "ControlLookup.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using namespace std::chrono_literals;

// sway, libinput's first look at the devices included, on a guest without KVM.
constexpr auto kInputsDeadline = 60s;
// From the click on Program to the keypad's second acknowledgement: a few ticks of 300 ms.
constexpr auto kExchangeDeadline = 10s;
// Room for the editor, and no more: every pixel costs time on a guest without KVM.
constexpr DesktopOutput kOutput{{1024, 768}, 1};
// Qt's start, and the windows drawn by pixman, on a guest without KVM.
constexpr auto kWindowDeadline = 60s;

class RealKernelWayland : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        if (const std::optional<QString> whyNot = m_desktop.start(kOutput)) {
            if (HasFailure()) {
                FAIL() << whyNot->toStdString();
            }
            GTEST_SKIP() << whyNot->toStdString();
        }
        // Also the sign that sway is up, which takes a while on a guest without KVM.
        ASSERT_TRUE(
            swayHasTheDevices({QStringLiteral("%1 %2").arg(kKeypadManufacturer, kKeypadProduct),
                               QLatin1String(SwayDesktop::kPointerName)}));
        m_view.emplace(m_desktop, kOutput, qEnvironmentVariable("PADPROG_VM_SCREENSHOT_DIR"),
                       QStringLiteral("RealKernelSway"), kWindowDeadline);
        ASSERT_TRUE(m_view->readEmptyDesktop()) << "no screenshot of the desktop";
    }

    void TearDown() override {
        const bool ended = m_program.state() == QProcess::NotRunning;
        StopProcess(m_program);
        if (HasFailure()) {
            QFile log(path(QStringLiteral("padprog.log")));
            std::cout << "--- padprog" << (ended ? " (had ended)" : "") << ", padprog.log:\n"
                      << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : "")
                      << m_desktop.logs().toStdString();
        }
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString slotFile(const QString& name) const {
        return path(QStringLiteral("data/padprog/log/")) + name;
    }

    // Whether sway has taken up every device named; what it has, when it has not.
    ::testing::AssertionResult swayHasTheDevices(const QStringList& names) {
        std::optional<QStringList> devices;
        if (WaitUntil(
                [&] {
                    devices = m_desktop.inputDevices();
                    return devices &&
                           std::all_of(names.begin(), names.end(), [&](const QString& name) {
                               return devices->contains(name);
                           });
                },
                kInputsDeadline)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "sway's input devices: "
               << (devices ? devices->join(QStringLiteral(", ")) : QStringLiteral("unknown"))
                      .toStdString();
    }

    // Starts padprog as a client of the desktop; it finds the keypad through the default
    // /sys and /dev.
    void startPadprog() {
        QProcessEnvironment environment = m_desktop.clientEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.setStandardOutputFile(path(QStringLiteral("padprog.log")));
        m_program.start(qEnvironmentVariable("PADPROG_LAUNCH"), {});
        ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
    }

    QTemporaryDir m_dir;
    SwayDesktop m_desktop{SwayDesktop::Input::MachineDevices};
    std::optional<DesktopView> m_view;
    QProcess m_program;
};

// A user programs Shift+A into key "7/Home" of "MOD1" (slot 8) with the pointer; after Program
// the keypad window gets the keyboard back by itself, and the keypad's own A and B, typed by
// the gadget as it takes each report, reach padprog through sway.
TEST_F(RealKernelWayland, TheKeypadsOwnKeystrokesReachPadprogThroughTheCompositor) {
    const KeypadEvents keypad;
    ASSERT_NO_FATAL_FAILURE(startPadprog());
    std::optional<QRect> keypadWindow =
        m_view->waitForWindow({kKeypadClientWidth, kKeypadClientHeight});
    ASSERT_TRUE(keypadWindow) << "the keypad window did not appear";
    EXPECT_EQ(m_view->waitForStatus(*keypadWindow, QStringLiteral("USB Keyboard Device get")),
              QStringLiteral("USB Keyboard Device get"));
    m_view->screenshot(*keypadWindow, QStringLiteral("1-keypad-found"));

    m_view->click(*keypadWindow, ToQRect(kModeButtonBounds));
    m_view->click(*keypadWindow, ToQRect(KeyBounds("Key_17")));
    SharedState state;
    const TForm2 editorForm(state);
    const std::optional<QRect> editor =
        m_view->waitForWindow({editorForm.ClientWidth(), editorForm.ClientHeight()});
    ASSERT_TRUE(editor) << "the editor did not open";
    // Its keys come from sway, not from Xwayland, which the guest does not have either.
    const std::optional<WaylandDesktop::WindowInfo> info =
        m_desktop.windowInfo(editorForm.Caption());
    ASSERT_TRUE(info) << "sway does not know the editor";
    EXPECT_TRUE(info->nativeWayland);
    const QImage opened = m_view->capture(*editor);
    m_view->doubleClick(*editor, ToQRect(KeyBounds("KeyShift1L"))); // locks it
    m_view->click(*editor, ToQRect(KeyBounds("KeyA")));
    EXPECT_TRUE(WaitUntil([&] { return m_view->capture(*editor) != opened; }, kWindowDeadline));
    m_view->screenshot(*editor, QStringLiteral("2-editor-composed"));
    m_view->click(*editor, ToQRect(kProgramButtonBounds));

    // No click after Program: the first report is written only once the keypad window has
    // the keyboard, the second only after padprog took the keypad's A.
    const std::vector<KeypadEvent> expected{{"report", kFirstReport},
                                            {"ack", "A"},
                                            {"report", kSecondReport},
                                            {"record", "8 0204"},
                                            {"ack", "B"}};
    WaitUntil([&] { return keypad.exchange().size() >= expected.size(); }, kExchangeDeadline);
    EXPECT_EQ(keypad.exchange(), expected);
    EXPECT_EQ(readFileBytes(slotFile("KeyNum8.txt")), "2,04\r\n");
    EXPECT_EQ(readFileBytes(slotFile("KeyCode8.txt")), "Shift+A\r\n");
    EXPECT_EQ(readFileBytes(slotFile("LineBuf8.txt")), "7\r\n");
    keypadWindow = m_view->waitForWindow({kKeypadClientWidth, kKeypadClientHeight});
    ASSERT_TRUE(keypadWindow) << "the keypad window did not come back";
    EXPECT_EQ(m_view->waitForStatus(*keypadWindow, QStringLiteral("Program OK")),
              QStringLiteral("Program OK"));
    m_view->screenshot(*keypadWindow, QStringLiteral("3-keypad-program-ok"));
}

} // namespace
