// The Windows build's padprog.exe under Wine, on a virtual X server of the test's own, driven
// from outside as a user would: real mouse and key events through the XTest extension. Wine
// has no keypad to offer, so Program takes the path of a missing keypad. Real time passes, so
// every wait has a deadline.

#include "ControlLookup.h"
#include "StatusBarText.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"
#include "Waiting.h"

#include "editor/EditorLayout.h"
#include "keypad/KeypadWindowLayout.h"
#include "keypad/KeypadWindowSize.h"

#include <X11/keysym.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Wine's first start of a program in a prefix takes seconds more than a native one.
constexpr auto kDeadline = 60s;
constexpr auto kClickPatience = 1s;
// A fresh Wine prefix is made in about 40 s.
constexpr int kWineStartMs = 120000;

constexpr const char* kEditorTitle = "109 Key Keyboard";
constexpr const char* kWineClass = "padprog.exe";
const QString kNoKeypadStatus = QStringLiteral("USB Keyboar remove or USB not get device");
const QString kSearchingStatus = QStringLiteral("USB Device detect...");
// How long the refused Program's status surely stays: less than its 16 ticks of 300 ms.
constexpr auto kStatusStays = 4s;

bool IsProgramWindow(const ScreenWindow& window) {
    return QString::fromStdString(window.windowClass).compare(kWineClass, Qt::CaseInsensitive) == 0;
}

bool IsKeypadWindow(const ScreenWindow& window) {
    return IsProgramWindow(window) && window.title != kEditorTitle &&
           window.width == kKeypadClientWidth && window.height == kKeypadClientHeight;
}

bool IsEditorWindow(const ScreenWindow& window) {
    return IsProgramWindow(window) && window.title == kEditorTitle;
}

// A window of the program that is neither of its two: the error display's message box.
bool IsMessageWindow(const ScreenWindow& window) {
    return IsProgramWindow(window) && !IsKeypadWindow(window) && !IsEditorWindow(window) &&
           window.width > 1 && window.height > 1;
}

class WineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(PADPROG_WINDOWS_PROGRAM)) {
            GTEST_SKIP() << PADPROG_WINDOWS_PROGRAM
                " is not built (scripts/build --preset windows)";
        }
        if (const std::optional<QString> whyNot = m_display.start()) {
            GTEST_SKIP() << "no virtual X server: " << whyNot->toStdString();
        }
        m_x.emplace(m_display.name());
        ASSERT_TRUE(m_x->connected());
        ASSERT_TRUE(QDir().mkpath(PADPROG_SCREENSHOT_DIR));
        // Wine's server and services start here with no output of the test's: one started by
        // padprog.exe would hold ctest's output open, and ctest would wait for it without end.
        QProcess wine;
        wine.setStandardOutputFile(QProcess::nullDevice());
        wine.setStandardErrorFile(QProcess::nullDevice());
        wine.start(QStringLiteral(PADPROG_WINE_RUN), {QStringLiteral("--start")});
        ASSERT_TRUE(wine.waitForFinished(kWineStartMs) && wine.exitCode() == 0)
            << "Wine did not start";
    }

    void TearDown() override {
        StopProcess(m_program);
        if (HasFailure()) {
            std::cout << "--- padprog.exe's output:\n"
                      << readFileBytes(m_dir.file(QStringLiteral("padprog.err"))).toStdString();
        }
    }

    // padprog.exe in the prepared working directory (--here), with Qt's Windows platform.
    // Qt 6.4's default GDI font engine draws no text in line edits under Wine; DirectWrite does.
    void startProgram() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("windows:fontengine=directwrite"));
        m_program.setProcessEnvironment(environment);
        m_program.setWorkingDirectory(m_dir.path());
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.setStandardErrorFile(m_dir.file(QStringLiteral("padprog.err")));
        m_program.start(QStringLiteral(PADPROG_WINE_RUN),
                        {QStringLiteral(PADPROG_WINDOWS_PROGRAM), QStringLiteral("--here")});
        ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
    }

    std::optional<ScreenWindow> waitForWindow(bool (*matches)(const ScreenWindow&)) {
        return WaitForWindow(*m_x, matches, kDeadline);
    }

    void clickCentre(const ScreenWindow& window, const ControlBounds& bounds) {
        m_x->click(window.x + bounds.centreX(), window.y + bounds.centreY());
    }

    // Captures the window that `matches` until what it shows passes `shows` or the deadline
    // passes, and saves the last capture as the screenshot windows-`name`.png.
    QImage screenshotOnceItShows(bool (*matches)(const ScreenWindow&),
                                 const std::function<bool(const QImage&)>& shows,
                                 const QString& name) {
        const QImage image = CaptureOnceItShows(*m_x, matches, shows, kDeadline);
        if (!image.isNull()) {
            const QString file =
                QStringLiteral(PADPROG_SCREENSHOT_DIR "/windows-") + name + QStringLiteral(".png");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
        return image;
    }

    VirtualDisplay m_display;
    std::optional<XDriver> m_x;
    PreparedWorkDir m_dir;
    QProcess m_program;
};

// A key's macro composed in the editor; Program without a keypad keeps it in the editor, says
// so, saves nothing, and the keypad window's status bar tells of the missing keypad.
TEST_F(WineEndToEnd, AComposedKeyIsNeitherSavedNorSentWithoutAKeypad) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::optional<ScreenWindow> keypad = waitForWindow(IsKeypadWindow);
    ASSERT_TRUE(keypad) << "the keypad window did not appear";
    const auto searched = [](const QImage& shown) {
        return StatusTextShown(shown) == kSearchingStatus;
    };
    EXPECT_TRUE(searched(screenshotOnceItShows(IsKeypadWindow, searched, "1-keypad-searching")));

    clickCentre(*keypad, kModeButtonBounds);
    clickCentre(*keypad, KeyBounds("Key_17"));
    const std::optional<ScreenWindow> editor = waitForWindow(IsEditorWindow);
    ASSERT_TRUE(editor) << "the editor did not open";
    // One window is shown at a time; a capture shows whatever is on the screen there.
    EXPECT_TRUE(WaitUntil([&] { return !m_x->findWindow(IsKeypadWindow); }, kDeadline))
        << "the keypad window stayed with the editor";
    m_x->doubleClick(editor->x + KeyBounds("KeyShift1L").centreX(),
                     editor->y + KeyBounds("KeyShift1L").centreY());
    clickCentre(*editor, KeyBounds("KeyA"));
    const auto showsMacro = [](const QImage& shown) {
        return ShowsInk(shown,
                        QRect(kMacroTextBounds.left, kMacroTextBounds.top, kMacroTextBounds.width,
                              kMacroTextBounds.height),
                        kSunkenFrame);
    };
    EXPECT_TRUE(showsMacro(screenshotOnceItShows(IsEditorWindow, showsMacro, "2-editor-composed")))
        << "the editor does not show the macro";

    clickCentre(*editor, kProgramButtonBounds);
    const auto programmed = std::chrono::steady_clock::now();
    const std::optional<ScreenWindow> message = waitForWindow(IsMessageWindow);
    ASSERT_TRUE(message) << "Program without a keypad said nothing";
    const auto drawn = [](const QImage& shown) { return ShowsInk(shown, shown.rect()); };
    screenshotOnceItShows(IsMessageWindow, drawn, "3-no-keypad-message");
    m_x->pressKeyOver(message->x + message->width / 2, message->y + message->height / 2, XK_Return);
    EXPECT_TRUE(WaitUntil([&] { return !m_x->findWindow(IsMessageWindow); }, kDeadline));
    EXPECT_TRUE(m_x->findWindow(IsEditorWindow)) << "the editor did not stay open";

    // The status stays until the next search, 16 ticks (4.8 s) after Program: the editor is
    // left at once to read it. A click that comes while Windows still holds the editor
    // disabled for the message is lost; the user clicks again.
    const bool closed = WaitUntil(
        [&] {
            clickCentre(*editor, kCancelButtonBounds);
            return WaitUntil([&] { return !m_x->findWindow(IsEditorWindow); }, kClickPatience);
        },
        kDeadline);
    ASSERT_TRUE(closed) << "the editor did not close";
    // Wine takes its time to take the message and the editor away: past the 16 ticks the search
    // has put its own text in place, as the design has it.
    const bool beforeNextSearch = std::chrono::steady_clock::now() - programmed < kStatusStays;
    const QString expected = beforeNextSearch ? kNoKeypadStatus : kSearchingStatus;
    const auto shows = [&](const QImage& shown) { return StatusTextShown(shown) == expected; };
    EXPECT_TRUE(shows(screenshotOnceItShows(IsKeypadWindow, shows, "4-keypad-no-keypad")))
        << "the keypad window does not show " << expected.toStdString();
    EXPECT_EQ(readFileBytes(m_dir.slotFile(QStringLiteral("KeyCode8.txt"))), "");
    EXPECT_EQ(readFileBytes(m_dir.slotFile(QStringLiteral("KeyNum8.txt"))), "");
}

} // namespace
