// The whole program under a real X server, driven only from outside as a user would drive it:
// real mouse events through the XTest extension, the simulated keypad behind HID_SYSROOT.
// Real time passes here (the program's timers run on their own), so every wait has a deadline.

#include "ControlLookup.h"
#include "StatusBarText.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"
#include "Waiting.h"

#include "app/Program.h"
#include "editor/EditorLayout.h"
#include "keypad/KeypadWindowLayout.h"
#include "keypad/KeypadWindowSize.h"

#include <X11/keysym.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;
constexpr int kStopMs = 5000;

constexpr const char* kEditorTitle = "109 Key Keyboard";
constexpr const char* kProgramClass = "padprog";

// Left Shift with the letter a, as the keypad receives it for slot 8.
constexpr std::uint8_t kSlot = 8;
constexpr std::uint8_t kShiftModifier = 0x02;
constexpr std::uint8_t kUsageA = 0x04;
constexpr std::uint8_t kTerminator = 0xFF;
constexpr std::uint8_t kChecksum = (kShiftModifier + kUsageA + kTerminator) % 256;
constexpr std::size_t kReportBytes = 33;

struct SimEvent {
    QString kind;
    QString fields;
    bool operator==(const SimEvent&) const = default;
};

void PrintTo(const SimEvent& event, std::ostream* out) {
    *out << event.kind.toStdString() << ' ' << event.fields.toStdString();
}

QString ReportHex(std::vector<std::uint8_t> leading, std::uint8_t last) {
    QByteArray report(kReportBytes, '\0');
    std::copy(leading.begin(), leading.end(), report.begin());
    report[kReportBytes - 1] = static_cast<char>(last);
    return QString::fromLatin1(report.toHex().toUpper());
}

const SimEvent kFirstReport{
    "report", ReportHex({0x00, 0x55, kSlot, kShiftModifier, kUsageA, kTerminator}, 0x00)};
const SimEvent kSecondReport{"report", ReportHex({}, kChecksum)};

bool IsKeypadWindow(const ScreenWindow& window) {
    return QString::fromStdString(window.windowClass).compare(kProgramClass, Qt::CaseInsensitive) ==
               0 &&
           window.title != kEditorTitle && window.width == kKeypadClientWidth &&
           window.height == kKeypadClientHeight;
}

bool IsEditorWindow(const ScreenWindow& window) {
    return window.title == kEditorTitle;
}

// Any window of the program: the error display's message box, before any other window.
bool IsProgramWindow(const ScreenWindow& window) {
    return QString::fromStdString(window.windowClass).compare(kProgramClass, Qt::CaseInsensitive) ==
           0;
}

QRect ToQRect(const ControlBounds& bounds) {
    return {bounds.left, bounds.top, bounds.width, bounds.height};
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::optional<QString> whyNot = m_display.start()) {
            GTEST_SKIP() << "end-to-end test skipped, no virtual X server: "
                         << whyNot->toStdString();
        }
        m_x.emplace(m_display.name());
        ASSERT_TRUE(m_x->connected());
        ASSERT_TRUE(m_dir.isValid() && m_runtimeDir.isValid());
        QProcess prepare;
        prepare.start(PADPROG_PREPARE, {workDir(), pictureSetDir()});
        ASSERT_TRUE(prepare.waitForFinished()) << prepare.errorString().toStdString();
        ASSERT_EQ(prepare.exitCode(), 0) << prepare.readAllStandardError().toStdString();
        ASSERT_TRUE(QDir().mkpath(PADPROG_SCREENSHOT_DIR));
    }

    void TearDown() override {
        if (HasFailure() && m_x && m_x->connected()) {
            if (const std::optional<ScreenWindow> keypad = m_x->findWindow(IsKeypadWindow)) {
                const QImage shown = m_x->capture(*keypad);
                std::cout << "--- the keypad window's status: "
                          << (shown.isNull() ? "?" : StatusTextShown(shown).toStdString()) << "\n";
            }
        }
        StopProcess(m_program);
        StopProcess(m_simulator);
        if (HasFailure()) {
            for (const char* log : {"keypad-sim.out", "keypad-sim.err", "padprog.err", "events"}) {
                QFile file(path(log));
                if (file.open(QIODevice::ReadOnly)) {
                    std::cout << "--- " << log << ":\n" << file.readAll().toStdString();
                }
            }
        }
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString workDir() const { return path(QStringLiteral("work")); }
    QString treeDir() const { return path(QStringLiteral("keypad")); }

    // The environment of a program on the test's display (xcb, not the tests' offscreen).
    QProcessEnvironment displayEnvironment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
        environment.remove(QStringLiteral("HID_SYSROOT"));
        return environment;
    }

    // Starts the simulator with `options` and waits until it reads its node; with `command`,
    // the simulator runs it in the working directory.
    void startSimulator(QStringList options, const QStringList& command = {}) {
        options << QStringLiteral("--dir") << treeDir() << QStringLiteral("--events")
                << path(QStringLiteral("events"));
        if (!command.isEmpty()) {
            options << QStringLiteral("--") << command;
        }
        m_simulator.setProcessEnvironment(displayEnvironment());
        m_simulator.setWorkingDirectory(workDir());
        m_simulator.setStandardOutputFile(path(QStringLiteral("keypad-sim.out")));
        m_simulator.setStandardErrorFile(path(QStringLiteral("keypad-sim.err")));
        m_simulator.start(PADPROG_KEYPAD_SIM, options);
        ASSERT_TRUE(m_simulator.waitForStarted()) << m_simulator.errorString().toStdString();
        ASSERT_TRUE(waitForEvent(QStringLiteral("ready"))) << "the simulator did not get ready";
    }

    void startProgram() {
        QProcessEnvironment environment = displayEnvironment();
        environment.insert(QStringLiteral("HID_SYSROOT"), treeDir());
        m_program.setProcessEnvironment(environment);
        m_program.setWorkingDirectory(workDir());
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.setStandardErrorFile(path(QStringLiteral("padprog.err")));
        m_program.start(PADPROG_PROGRAM, {});
        ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
    }

    // The simulator's record of events, "<ms> <kind> [<fields>]" a line.
    std::vector<SimEvent> events() const {
        QFile file(path(QStringLiteral("events")));
        std::vector<SimEvent> parsed;
        if (!file.open(QIODevice::ReadOnly)) {
            return parsed;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QStringList fields = QString::fromLatin1(line).split(u' ');
            if (fields.size() >= 2) {
                parsed.push_back({fields[1], fields.mid(2).join(u' ')});
            }
        }
        return parsed;
    }

    // The reports, acknowledgements and records, in the order they happened.
    std::vector<SimEvent> exchange() const {
        std::vector<SimEvent> kept;
        for (const SimEvent& event : events()) {
            if (event.kind == "report" || event.kind == "ack" || event.kind == "record") {
                kept.push_back(event);
            }
        }
        return kept;
    }

    bool waitForEvent(const QString& kind, const QString& fields = {}) const {
        return WaitUntil(
            [&] {
                const std::vector<SimEvent> all = events();
                return std::any_of(all.begin(), all.end(), [&](const SimEvent& event) {
                    return event.kind == kind && (fields.isEmpty() || event.fields == fields);
                });
            },
            kDeadline);
    }

    std::optional<ScreenWindow> waitForWindow(bool (*matches)(const ScreenWindow&)) {
        return WaitForWindow(*m_x, matches, kDeadline);
    }

    void clickCentre(const ScreenWindow& window, const ControlBounds& bounds) {
        m_x->click(window.x + bounds.centreX(), window.y + bounds.centreY());
    }

    void doubleClickCentre(const ScreenWindow& window, const ControlBounds& bounds) {
        m_x->doubleClick(window.x + bounds.centreX(), window.y + bounds.centreY());
    }

    // Captures the window that `matches` until what it shows passes `shows` or the deadline
    // passes, and saves the last capture as the screenshot `name`. Returns that capture, a null
    // image when there was no such window. The window is looked for at every capture: the
    // program may make its windows anew.
    QImage screenshotOnceItShows(bool (*matches)(const ScreenWindow&),
                                 const std::function<bool(const QImage&)>& shows,
                                 const QString& name) {
        const QImage image = CaptureOnceItShows(*m_x, matches, shows, kDeadline);
        if (image.isNull()) {
            return image;
        }
        // A parametrized test's name holds a slash.
        const QString test =
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .replace(u'/', u'-');
        const QString file = QStringLiteral(PADPROG_SCREENSHOT_DIR "/") + test + QLatin1Char('-') +
                             name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        return image;
    }

    // The status text the keypad window shows once it shows `expected`, else at the deadline;
    // "(no keypad window)" when there is none.
    QString keypadStatusOnceItShows(const QString& expected, const QString& screenshotName) {
        const QImage shown = screenshotOnceItShows(
            IsKeypadWindow, [&](const QImage& image) { return StatusTextShown(image) == expected; },
            screenshotName);
        return shown.isNull() ? QStringLiteral("(no keypad window)") : StatusTextShown(shown);
    }

    // What a user does to give key "7/Home" of "MOD1" (slot 8) the macro Shift+A: switch to
    // "MOD1", click the key, lock left Shift with a double click, click A, press Program.
    void programShiftAIntoKey17() {
        const std::optional<ScreenWindow> keypad = waitForWindow(IsKeypadWindow);
        ASSERT_TRUE(keypad) << "the keypad window did not appear";
        // The search opens the node and, in the same tick, puts the keypad in the status bar.
        ASSERT_TRUE(waitForEvent(QStringLiteral("opened"))) << "padprog did not find the keypad";
        EXPECT_EQ(keypadStatusOnceItShows(QStringLiteral("USB Keyboard Device get"),
                                          QStringLiteral("1-keypad-found")),
                  "USB Keyboard Device get");

        clickCentre(*keypad, kModeButtonBounds);
        clickCentre(*keypad, KeyBounds("Key_17"));
        const std::optional<ScreenWindow> editor = waitForWindow(IsEditorWindow);
        ASSERT_TRUE(editor) << "the editor did not open";
        doubleClickCentre(*editor, KeyBounds("KeyShift1L"));
        clickCentre(*editor, KeyBounds("KeyA"));
        const auto showsMacro = [](const QImage& shown) {
            return ShowsInk(shown, ToQRect(kMacroTextBounds), kSunkenFrame);
        };
        EXPECT_TRUE(showsMacro(
            screenshotOnceItShows(IsEditorWindow, showsMacro, QStringLiteral("2-editor-composed"))))
            << "the editor does not show the macro";
        clickCentre(*editor, kProgramButtonBounds);
    }

    void expectSlot8Files() const {
        EXPECT_EQ(readFileBytes(workDir() + "/log/KeyNum8.txt"), "2,04\r\n");
        EXPECT_EQ(readFileBytes(workDir() + "/log/KeyCode8.txt"), "Shift+A\r\n");
        EXPECT_EQ(readFileBytes(workDir() + "/log/LineBuf8.txt"), "7\r\n");
    }

    VirtualDisplay m_display;
    std::optional<XDriver> m_x;
    QTemporaryDir m_dir;
    QTemporaryDir m_runtimeDir;
    QProcess m_simulator;
    QProcess m_program;
};

// A desktop keyboard layout, given key by key: X key code and keysyms.
struct KeyboardLayout {
    const char* name;
    std::vector<std::pair<unsigned, std::vector<unsigned long>>> keys;
};

void PrintTo(const KeyboardLayout& layout, std::ostream* out) {
    *out << layout.name;
}

class EndToEndLayout : public EndToEnd, public ::testing::WithParamInterface<KeyboardLayout> {};

// The keypad types the keys at the A and B positions, whatever the desktop's layout types
// there (Xvfb ignores setxkbmap, so the layouts are set key by key).
TEST_P(EndToEndLayout, ProgramsAKeyThroughTheSimulatedKeypad) {
    for (const auto& [keycode, keysyms] : GetParam().keys) {
        m_x->setKeySymbols(keycode, keysyms);
    }
    ASSERT_NO_FATAL_FAILURE(startSimulator({}));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(programShiftAIntoKey17());

    ASSERT_TRUE(waitForEvent(QStringLiteral("ack"), QStringLiteral("B")));
    // The program writes the second report only once it has taken the A typed through the X
    // server, and the keypad stores the record the two reports carry.
    EXPECT_EQ(exchange(),
              (std::vector<SimEvent>{
                  kFirstReport, {"ack", "A"}, kSecondReport, {"record", "8 0204"}, {"ack", "B"}}));
    expectSlot8Files();
    // The B was taken too: the transfer ended well.
    EXPECT_EQ(keypadStatusOnceItShows("Program OK", QStringLiteral("3-keypad-program-ok")),
              "Program OK");

    StopProcess(m_program);
    StopProcess(m_simulator);
    EXPECT_EQ(m_simulator.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(treeDir())) << "the simulator left its device tree behind";
}

// X key codes of the A, B and Q positions (Linux input codes + 8).
constexpr unsigned kKeyCodeA = 38;
constexpr unsigned kKeyCodeB = 56;
constexpr unsigned kKeyCodeQ = 24;

INSTANTIATE_TEST_SUITE_P(
    Layouts, EndToEndLayout,
    ::testing::Values(KeyboardLayout{"Us", {}},
                      KeyboardLayout{"Azerty",
                                     {{kKeyCodeA, {XK_q, XK_Q}}, {kKeyCodeQ, {XK_a, XK_A}}}},
                      KeyboardLayout{"Russian",
                                     {{kKeyCodeA, {XK_Cyrillic_ef, XK_Cyrillic_EF}},
                                      {kKeyCodeB, {XK_Cyrillic_i, XK_Cyrillic_I}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The simulator here runs the program itself, as the README's run command has it do.
TEST_F(EndToEnd, WithoutAcknowledgementTheSecondReportIsNeverSent) {
    ASSERT_NO_FATAL_FAILURE(startSimulator({QStringLiteral("--no-ack")}, {PADPROG_PROGRAM}));
    ASSERT_NO_FATAL_FAILURE(programShiftAIntoKey17());

    ASSERT_TRUE(waitForEvent(QStringLiteral("report")));
    expectSlot8Files();
    EXPECT_EQ(keypadStatusOnceItShows("Program falure", QStringLiteral("3-keypad-program-failure")),
              "Program falure");
    EXPECT_EQ(exchange(), std::vector<SimEvent>{kFirstReport});

    StopProcess(m_simulator);
    EXPECT_TRUE(WaitUntil([&] { return !m_x->findWindow(IsKeypadWindow); }, kDeadline))
        << "the program outlived the simulator";
    EXPECT_FALSE(QFileInfo::exists(treeDir())) << "the simulator left its device tree behind";
}

// Started where no slot files are, the program shows why, never shows its windows, and ends
// with a failure status once the message is acknowledged.
TEST_F(EndToEnd, AStartWithoutSlotFilesShowsTheErrorAndFails) {
    ASSERT_TRUE(QDir(workDir()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(workDir()));
    ASSERT_NO_FATAL_FAILURE(startProgram());

    const std::optional<ScreenWindow> message = waitForWindow(IsProgramWindow);
    ASSERT_TRUE(message) << "no error was shown";
    const auto drawn = [&](const QImage& shown) { return ShowsInk(shown, shown.rect()); };
    EXPECT_TRUE(
        drawn(screenshotOnceItShows(IsProgramWindow, drawn, QStringLiteral("startup-error"))))
        << "the error was not drawn";
    EXPECT_FALSE(IsKeypadWindow(*message));
    m_x->pressKeyOver(message->x + message->width / 2, message->y + message->height / 2, XK_Return);
    ASSERT_TRUE(m_program.waitForFinished(kStopMs)) << "the program did not end";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    // Exactly the program's own status: under the sanitizers a finding ends it with another.
    EXPECT_EQ(m_program.exitCode(), kStartupFailedExitStatus)
        << readFileBytes(path(QStringLiteral("padprog.err"))).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !m_x->findWindow(IsProgramWindow); }, kDeadline))
        << "a window of the program stayed";
}

} // namespace
