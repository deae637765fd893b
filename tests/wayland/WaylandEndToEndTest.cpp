// The whole program as a native Wayland client under real compositors, each started by the
// test and driven only through its own input path, as a user's mouse and keyboard would drive
// it. The simulated keypad runs without a display and acknowledges only on its keyboard node,
// which padprog does not read: the test types the keypad's A and B itself, through the
// compositor, with their real key codes. Real time passes, so every wait has a deadline.

#include "ControlLookup.h"
#include "DesktopView.h"
#include "KWinDesktop.h"
#include "MutterDesktop.h"
#include "SimulatedKeypadProcess.h"
#include "StatusBarText.h"
#include "SwayDesktop.h"
#include "TestSupport.h"
#include "Waiting.h"

#include "editor/EditorLayout.h"
#include "editor/KeyboardTable.h"
#include "editor/TForm2.h"
#include "keypad/KeypadWindowLayout.h"
#include "keypad/KeypadWindowSize.h"
#include "state/SharedState.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kWindowDeadline = 15s;
// The first search comes on the third tick of the keypad window's 300 ms timer; a report is
// written within a tick of the program command or of the acknowledgement before it.
constexpr auto kExchangeDeadline = 5s;
constexpr const char* kEditorTitle = "109 Key Keyboard";

// Left Shift with the letter a in slot 8, as the simulated keypad receives it: report ID 0,
// then the record's two windows.
const QString kFirstReport =
    QStringLiteral("report 005508") + QStringLiteral("0204FF") + QString(54, u'0');
const QString kSecondReport = QStringLiteral("report ") + QString(64, u'0') + QStringLiteral("05");
const QString kRecord = QStringLiteral("record 8 0204");

struct Scenario {
    const char* name;
    std::unique_ptr<WaylandDesktop> (*make)();
    DesktopOutput output;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

// Large enough for the editor at either scale, and big enough around it for the desktop's
// background to stay the colour most of the output shows.
constexpr DesktopOutput kScaleOne{{1280, 1024}, 1};
constexpr DesktopOutput kScaleTwo{{2560, 1600}, 2};

template <typename Desktop> std::unique_ptr<WaylandDesktop> Make() {
    return std::make_unique<Desktop>();
}

// How many blocks of `scale` by `scale` pixels within `area` (in window pixels) of `window`
// (a picture of the window's client area) are not of one colour. None where each pixel of a
// picture is drawn as one block, neither blurred nor shifted.
int MixedBlocks(const QImage& window, const QRect& area, int scale) {
    int mixed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb first = window.pixel(x * scale, y * scale);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    if (window.pixel(x * scale + dx, y * scale + dy) != first) {
                        ++mixed;
                        dy = dx = scale; // one count per block
                    }
                }
            }
        }
    }
    return mixed;
}

class WaylandEndToEnd : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_desktop = GetParam().make();
        if (const std::optional<QString> whyNot = m_desktop->start(output())) {
            if (HasFailure()) {
                FAIL() << whyNot->toStdString();
            }
            GTEST_SKIP() << whyNot->toStdString();
        }
        ASSERT_TRUE(m_keypad.ready()) << "the simulated keypad did not get ready";
        m_view.emplace(*m_desktop, output(), QStringLiteral(PADPROG_SCREENSHOT_DIR),
                       QLatin1String(GetParam().name));
        ASSERT_TRUE(m_view->readEmptyDesktop()) << "no screenshot of the desktop";
        SharedState state;
        const TForm2 editor(state);
        m_editorSize = QSize(editor.ClientWidth(), editor.ClientHeight());
    }

    void TearDown() override {
        StopProcess(m_program);
        if (HasFailure()) {
            QFile log(path(QStringLiteral("padprog.log")));
            std::cout << "--- padprog.log:\n"
                      << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : "")
                      << (m_desktop ? m_desktop->logs().toStdString() : "");
        }
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    const DesktopOutput& output() const { return GetParam().output; }
    int scale() const { return output().scale; }
    QString workDir() const { return path(QStringLiteral("data/padprog")); }

    // Starts padprog as the desktop's menu entry does: its command line, with the padprog
    // command found on the PATH.
    void startFromTheMenuEntry() {
        QSettings entry(PADPROG_DESKTOP_ENTRY, QSettings::IniFormat);
        const QString command = entry.value(QStringLiteral("Desktop Entry/Exec")).toString();
        ASSERT_EQ(command, QStringLiteral("padprog"));
        const QString bin = path(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(QFile::link(PADPROG_COMMAND, bin + QStringLiteral("/padprog")));

        QProcessEnvironment environment = m_desktop->clientEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           bin + u':' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("HID_SYSROOT"), m_keypad.root());
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.setStandardOutputFile(path(QStringLiteral("padprog.log")));
        // Found as the desktop finds it, on the PATH it gives.
        m_program.start(QStandardPaths::findExecutable(
                            command, environment.value(QStringLiteral("PATH")).split(u':')),
                        {});
        ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
    }

    void type(const DesktopKey& key) {
        m_desktop->key(key, true);
        m_desktop->key(key, false);
    }

    QStringList exchange() const {
        return m_keypad.events({QStringLiteral("report"), QStringLiteral("record")});
    }

    bool waitForExchange(int events) const {
        return WaitUntil([&] { return exchange().size() >= events; }, kExchangeDeadline);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<WaylandDesktop> m_desktop;
    SimulatedKeypadProcess m_keypad{PADPROG_KEYPAD_SIM};
    QProcess m_program;
    std::optional<DesktopView> m_view;
    QSize m_editorSize;
};

// A user programs Shift+A into key "7/Home" of "MOD1" (slot 8): switch to "MOD1", click the
// key, lock left Shift with a double click, click A, press Program. The keypad window gets
// the keyboard back by itself, so the transfer runs without another click.
TEST_P(WaylandEndToEnd, ProgramsAKeyThroughNativeWindows) {
    ASSERT_NO_FATAL_FAILURE(startFromTheMenuEntry());
    std::optional<QRect> keypad = m_view->waitForWindow({kKeypadClientWidth, kKeypadClientHeight});
    ASSERT_TRUE(keypad) << "the keypad window did not appear";
    EXPECT_EQ(m_view->waitForStatus(*keypad, QStringLiteral("USB Keyboard Device get")),
              QStringLiteral("USB Keyboard Device get"));
    m_view->screenshot(*keypad, QStringLiteral("1-keypad-found"));

    m_view->click(*keypad, ToQRect(kModeButtonBounds));
    m_view->click(*keypad, ToQRect(KeyBounds("Key_17")));
    const std::optional<QRect> editor = m_view->waitForWindow(m_editorSize);
    ASSERT_TRUE(editor) << "the editor did not open";
    if (const std::optional<WaylandDesktop::WindowInfo> info =
            m_desktop->windowInfo(QLatin1String(kEditorTitle))) {
        EXPECT_TRUE(info->nativeWayland) << "an X client of Xwayland";
        EXPECT_EQ(info->appId, QStringLiteral(PADPROG_APP_ID)) << "the menu entry's id";
    }
    const QImage opened = m_view->capture(*editor);
    for (const KeyboardKey& key : kKeyboardKeys) {
        EXPECT_EQ(MixedBlocks(opened, {key.x, key.y, key.width, key.height}, scale()), 0)
            << "the picture of " << key.name << " is not scaled cleanly";
    }
    m_view->doubleClick(*editor, ToQRect(KeyBounds("KeyShift1L")));
    m_view->click(*editor, ToQRect(KeyBounds("KeyA")));
    EXPECT_TRUE(WaitUntil([&] { return m_view->capture(*editor) != opened; }, kWindowDeadline));
    m_view->screenshot(*editor, QStringLiteral("2-editor-composed"));
    m_view->click(*editor, ToQRect(kProgramButtonBounds));

    // padprog writes a report only while its acknowledgement box has the keyboard. The keypad
    // answers at once, well within the transfer's time-out, as the test does here.
    ASSERT_TRUE(waitForExchange(1)) << "the keyboard did not come back to the keypad window";
    type(kKeyA);
    ASSERT_TRUE(waitForExchange(2)) << "the A typed through the compositor was not taken";
    type(kKeyB);
    ASSERT_TRUE(waitForExchange(3));
    EXPECT_EQ(exchange(), (QStringList{kFirstReport, kSecondReport, kRecord}));
    EXPECT_EQ(readFileBytes(workDir() + "/log/KeyNum8.txt"), "2,04\r\n");
    EXPECT_EQ(readFileBytes(workDir() + "/log/KeyCode8.txt"), "Shift+A\r\n");
    EXPECT_EQ(readFileBytes(workDir() + "/log/LineBuf8.txt"), "7\r\n");
    keypad = m_view->waitForWindow({kKeypadClientWidth, kKeypadClientHeight});
    ASSERT_TRUE(keypad) << "the keypad window did not come back";
    EXPECT_EQ(m_view->waitForStatus(*keypad, QStringLiteral("Program OK")),
              QStringLiteral("Program OK"));
    m_view->screenshot(*keypad, QStringLiteral("3-keypad-program-ok"));
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandEndToEnd,
                         ::testing::Values(Scenario{"Sway", Make<SwayDesktop>, kScaleOne},
                                           Scenario{"SwayAtScale2", Make<SwayDesktop>, kScaleTwo},
                                           Scenario{"Mutter", Make<MutterDesktop>, kScaleOne},
                                           Scenario{"KWin", Make<KWinDesktop>, kScaleOne}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
