// padprog-cli program against the simulated keypad: reports byte for byte, acknowledgements
// read from the keypad's keyboard node (the simulator has no X display to type on).

#include "CliTestSupport.h"
#include "DeviceTestSupport.h"
#include "SimulatedKeypadProcess.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "device/HidInterfaces.h"
#include "device/HotplugWatcher.h"
#include "device/ProgRecord.h"
#include "storage/SlotFiles.h"
#include "storage/UnconfirmedSlots.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <tuple>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kReportBytes = 33;
constexpr int kProcessMs = 10000;
constexpr auto kShortTimeout = 300ms;

// The two reports of the record of `keyNum` for `slot`, as the simulator logs them.
QStringList ReportsOf(const QStringList& keyNum, std::uint8_t slot) {
    ProgRecordBytes record{};
    BuildProgRecord(keyNum, slot, record);
    QStringList reports;
    for (const ReportWindow window : {ReportWindow::First, ReportWindow::Second}) {
        const std::vector<std::uint8_t> report = BuildOutputReport(record, window, kReportBytes);
        reports << "report " + QByteArray(reinterpret_cast<const char*>(report.data()),
                                          static_cast<qsizetype>(report.size()))
                                   .toHex()
                                   .toUpper();
    }
    return reports;
}

// Hotplug events in the test's hand: each wait runs `onWait` with the time the command would
// wait and reports the events it returns. The test lets the time pass on its own clock. With
// `udevAtStart` the events stand for udev's.
class ScriptedHotplug final : public HotplugWatcher {
public:
    using OnWait = std::function<std::vector<HotplugEvent>(std::chrono::milliseconds)>;
    explicit ScriptedHotplug(OnWait onWait, std::optional<UdevFinishedNodes> udevAtStart = {})
        : m_onWait(std::move(onWait)), m_udevAtStart(std::move(udevAtStart)) {}

    std::unique_ptr<HotplugWatch> watchFromEventLoop(std::function<void()>) override {
        return std::make_unique<HotplugWatch>();
    }
    std::vector<HotplugEvent> takeEvents() override { return {}; }
    std::vector<HotplugEvent> waitForEvents(std::chrono::milliseconds timeout) override {
        return m_onWait(timeout);
    }
    std::optional<UdevFinishedNodes> udevFinishedAtStart() const override { return m_udevAtStart; }
    HotplugSource source() const override {
        return m_udevAtStart ? HotplugSource::Udev : HotplugSource::Inotify;
    }
    std::string description() const override { return "the test's script"; }

private:
    OnWait m_onWait;
    std::optional<UdevFinishedNodes> m_udevAtStart;
};

class ProgramCommandTest : public CliTest {
protected:
    ProgramCommandTest() {
        m_system.io = &m_io;
        m_system.defaultWorkDir = m_dir.path();
        // Long enough for a keypad that answers on a busy machine; the tests of a keypad that
        // does not answer shorten it.
        m_system.ackTimeout = 10s;
        // Slot 8 holds two strokes, slot 41 one, slot 9 none but a line of held modifiers.
        m_dir.writeSlot(8, "Shift+A\r\nb\r\n", "2,04\r\n0,05\r\n", "7\r\n1\r\n");
        m_dir.writeSlot(41, "Esc\r\n", "0,41\r\n", "3\r\n");
        m_dir.writeSlot(9, "Shift+\r\n", "", "6\r\n");
    }

    // Runs padprog-cli with the simulated keypad started with `options`.
    CliRun runWithKeypad(const QStringList& arguments, const QStringList& options = {}) {
        m_keypad = std::make_unique<SimulatedKeypadProcess>(PADPROG_KEYPAD_SIM, options);
        EXPECT_TRUE(m_keypad->ready()) << "the simulated keypad did not start";
        m_system.roots = m_keypad->roots();
        return run(arguments);
    }

    QStringList exchange() const { return m_keypad->events({"report", "ack", "record"}); }

    // --wait counts on the test's clock, and waits through `onWait`.
    void waitThrough(ScriptedHotplug::OnWait onWait,
                     std::optional<UdevFinishedNodes> udevAtStart = {}) {
        m_system.now = [this] { return m_clock; };
        m_system.openHotplug = [onWait, udevAtStart](const HidRoots&, std::string*) {
            return std::make_unique<ScriptedHotplug>(onWait, udevAtStart);
        };
    }

    // The keypad plugged in on USB port 2 of `tree`: its keyboard as node 0 and its programming
    // interface as node 1, which the user may not open for writing yet.
    void plugInKeypadNotYetOpenToTheUser(HidFixtureTree& tree) {
        FixtureHidDevice keyboard;
        keyboard.usbPort = 2;
        keyboard.reportDescriptor = SampleDescriptors::bootKeyboard();
        FixtureHidDevice programming;
        programming.usbPort = 2;
        tree.add(0, keyboard);
        m_io.refuse(tree.nodePath(1), NodeAccess::WriteNonBlocking);
        tree.add(1, programming);
    }

    PreparedWorkDir m_dir;
    ScriptedDeviceIo m_io;
    std::unique_ptr<SimulatedKeypadProcess> m_keypad;
    std::chrono::steady_clock::time_point m_clock;
};

TEST_F(ProgramCommandTest,
       AllSendsEverySlotThatHoldsAMacroAndReadsTheAcknowledgementsFromTheKeypad) {
    // A blank key's strokes are not sent, so they cannot stand in the way.
    m_dir.writeSlotFile("KeyNum40.txt", "not a stroke\r\n");
    const CliRun result = runWithKeypad({"program", "--all"});
    EXPECT_EQ(result.status, kExitOk) << result.err.toStdString();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.outLines(), (QStringList{
                                     "slot 8 (MOD1 7/Home, 2 strokes): programmed",
                                     "slot 9 (MOD1 4, 0 strokes): programmed",
                                     "slot 41 (MOD0 Tab, 1 stroke): programmed",
                                     "3 of 3 slots programmed",
                                 }));
    QStringList expected;
    for (const auto& [keyNum, slot, record] :
         {std::tuple{QStringList{"2,04", "0,05"}, 8, "record 8 0204 0005"},
          std::tuple{QStringList{}, 9, "record 9"},
          std::tuple{QStringList{"0,41"}, 41, "record 41 0029"}}) {
        const QStringList reports = ReportsOf(keyNum, static_cast<std::uint8_t>(slot));
        expected << reports[0] << "ack A" << reports[1] << record << "ack B";
    }
    EXPECT_EQ(exchange(), expected);
}

TEST_F(ProgramCommandTest, IncludeEmptyClearsTheBlankSlotsToo) {
    const CliRun result = runWithKeypad({"program", "--all", "--include-empty"});
    EXPECT_EQ(result.status, kExitOk) << result.err.toStdString();
    EXPECT_EQ(result.outLines().last(), "26 of 26 slots programmed");
    EXPECT_EQ(m_keypad->events({"record"}).size(), 26);
}

TEST_F(ProgramCommandTest, ASilentKeypadStopsAtTheFirstSlot) {
    m_system.ackTimeout = kShortTimeout;
    const CliRun result = runWithKeypad({"program", "41", "8"}, {"--no-ack"});
    EXPECT_EQ(result.status, kExitNoAcknowledgement);
    EXPECT_EQ(result.outLines(),
              (QStringList{"slot 41 (MOD0 Tab, 1 stroke): FAILED, no acknowledgement within 0.3 s "
                           "(no A after the first report)",
                           "0 of 2 slots programmed, 1 failed, 1 not tried"}));
    EXPECT_EQ(exchange(), ReportsOf({"0,41"}, 41).mid(0, 1));
}

TEST_F(ProgramCommandTest, AKeypadAnsweringOnlyAFailsEverySlotWithKeepGoing) {
    m_system.ackTimeout = kShortTimeout;
    const CliRun result =
        runWithKeypad({"program", "8", "41", "--keep-going"}, {"--ack-first-only"});
    EXPECT_EQ(result.status, kExitNoAcknowledgement);
    const QString noB =
        "FAILED, no acknowledgement within 0.3 s (A came, no B after the second report)";
    EXPECT_EQ(result.outLines(), (QStringList{"slot 8 (MOD1 7/Home, 2 strokes): " + noB,
                                              "slot 41 (MOD0 Tab, 1 stroke): " + noB,
                                              "0 of 2 slots programmed, 2 failed"}));
    // The keypad stored both: only its answer went missing.
    EXPECT_EQ(m_keypad->events({"record"}), (QStringList{"record 8 0204 0005", "record 41 0029"}));
}

// Slot 8 saved anew by another program (as padprog's Program does) after the command read it
// and while it looks for the keypad: the keypad gets what was read and acknowledges it, but the
// slot stays behind, as its files now hold what the keypad lacks; slot 41 is confirmed.
TEST_F(ProgramCommandTest, ASlotSavedAnewWhileItIsSentStaysUnconfirmed) {
    const AnsiString appPath = m_dir.path().toStdString();
    MarkSlotsUnconfirmed(appPath, {8, 41});
    m_system.openHotplug = [&](const HidRoots&, std::string*) {
        TStrings keyCode, keyNum, lineBuf;
        keyCode.Assign({"q"});
        keyNum.Assign({"0,20"});
        lineBuf.Assign({"1"});
        WriteSlot(appPath, 8, keyCode, keyNum, lineBuf);
        return std::unique_ptr<HotplugWatcher>();
    };
    const CliRun result = runWithKeypad({"program", "8", "41", "--wait"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err,
              "padprog-cli program: slot 8 was programmed, but its files were saved anew "
              "meanwhile, so the keypad does not have what they hold now; "
              "\"padprog-cli program --unconfirmed\" sends it\n");
    EXPECT_EQ(m_keypad->events({"record"}), (QStringList{"record 8 0204 0005", "record 41 0029"}));
    EXPECT_EQ(UnconfirmedSlots(appPath), QList<int>{8});
}

// Only the slots the keypad lags behind go, a blank one too (which clears its key); each
// acknowledged slot is then on the keypad, one that fails stays behind.
TEST_F(ProgramCommandTest, UnconfirmedSendsWhatTheKeypadLacksUntilItAcknowledges) {
    const AnsiString appPath = m_dir.path().toStdString();
    MarkSlotsUnconfirmed(appPath, {40, 8, 41});
    m_system.ackTimeout = kShortTimeout;
    const CliRun unanswered = runWithKeypad({"program", "--unconfirmed"}, {"--no-ack"});
    EXPECT_EQ(unanswered.status, kExitNoAcknowledgement);
    EXPECT_EQ(UnconfirmedSlots(appPath), (QList<int>{8, 40, 41}));

    m_system.ackTimeout = 10s;
    const CliRun result = runWithKeypad({"program", "--unconfirmed"});
    EXPECT_EQ(result.status, kExitOk) << result.err.toStdString();
    EXPECT_EQ(result.outLines(), (QStringList{
                                     "slot 8 (MOD1 7/Home, 2 strokes): programmed",
                                     "slot 40 (MOD0 ESC, 0 strokes): programmed",
                                     "slot 41 (MOD0 Tab, 1 stroke): programmed",
                                     "3 of 3 slots programmed",
                                 }));
    EXPECT_EQ(m_keypad->events({"record"}),
              (QStringList{"record 8 0204 0005", "record 40", "record 41 0029"}));
    EXPECT_TRUE(UnconfirmedSlots(appPath).isEmpty());

    // Nothing waits, so nothing is sent and no keypad is needed.
    const QTemporaryDir noDevices;
    m_system.roots = HidRootsUnder(noDevices.path().toStdString());
    const CliRun nothing = run({"program", "--unconfirmed"});
    EXPECT_EQ(nothing.status, kExitOk);
    EXPECT_EQ(nothing.out, "no slot waits for the keypad: it has every saved macro\n");
}

TEST_F(ProgramCommandTest, SlotFilesThatCannotBeReadSendNothing) {
    ASSERT_TRUE(QFile::remove(m_dir.slotFile("KeyNum41.txt")));
    const CliRun refused = runWithKeypad({"program", "8", "41"});
    EXPECT_EQ(refused.status, kExitBadSlotFiles);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(
        refused.err.startsWith("padprog-cli program: slot 41 cannot be read: Cannot open file"))
        << refused.err.toStdString();
    EXPECT_EQ(exchange(), QStringList());

    // --keep-going sends the others, and the exit status still tells of the bad slot.
    const CliRun others = run({"program", "8", "41", "--keep-going"});
    EXPECT_EQ(others.status, kExitBadSlotFiles);
    EXPECT_EQ(others.outLines().last(), "1 of 1 slots programmed, 1 could not be read or sent");
}

TEST_F(ProgramCommandTest, WithoutAKeypadOrItsKeyboardInterfaceNothingIsSent) {
    QTemporaryDir treeDir;
    HidFixtureTree tree(treeDir.path().toStdString());
    tree.add(0, OrdinaryKeyboard());
    m_system.roots = tree.roots();
    const CliRun none = run({"program", "8"});
    EXPECT_EQ(none.status, kExitNoKeypad);
    EXPECT_TRUE(none.err.startsWith("padprog-cli program: no keypad found"))
        << none.err.toStdString();

    // A keypad whose USB device has no keyboard interface.
    tree.add(1);
    const CliRun noKeyboard = run({"program", "8"});
    EXPECT_EQ(noKeyboard.status, kExitNoKeypad);
    EXPECT_TRUE(noKeyboard.err.startsWith("padprog-cli program: the keypad at " +
                                          QString::fromStdString(tree.nodePath(1)) +
                                          " has no keyboard interface"))
        << noKeyboard.err.toStdString();
}

TEST_F(ProgramCommandTest, ARefusedKeyboardNodeIsNoPermission) {
    m_keypad = std::make_unique<SimulatedKeypadProcess>(PADPROG_KEYPAD_SIM);
    ASSERT_TRUE(m_keypad->ready());
    m_system.roots = m_keypad->roots();
    m_io.refuse(m_keypad->keyboardNode().toStdString(), NodeAccess::ReadNonBlocking);
    const CliRun result = run({"program", "8"});
    EXPECT_EQ(result.status, kExitNoPermission);
    EXPECT_TRUE(
        result.err.startsWith("padprog-cli program: The keypad is at " + m_keypad->keyboardNode()))
        << result.err.toStdString();
    EXPECT_EQ(exchange(), QStringList());
}

TEST_F(ProgramCommandTest, ImportWithProgramSendsTheSlotsItWrote) {
    QTemporaryDir files;
    const QString document = files.filePath("macros.yaml");
    writeFileBytes(document, "format: 1\n"
                             "slots:\n"
                             "  - {slot: 41, strokes: [LShift+B]}\n"
                             "  - {slot: 2, text: [], strokes: []}\n");
    const CliRun result = runWithKeypad({"import", document, "--program"});
    EXPECT_EQ(result.status, kExitOk) << result.err.toStdString();
    EXPECT_EQ(result.outLines(), (QStringList{
                                     "slot 41 (MOD0 Tab): written, \"Shift+B\" (1 stroke)",
                                     "slot 2 (MOD1 ESC): written, blank",
                                     "2 slots written to " + m_dir.path(),
                                     "slot 41 (MOD0 Tab, 1 stroke): programmed",
                                     "slot 2 (MOD1 ESC, 0 strokes): programmed",
                                     "2 of 2 slots programmed",
                                 }));
    EXPECT_EQ(m_keypad->events({"record"}), (QStringList{"record 41 0205", "record 2"}));

    // Without a keypad the slots are written all the same, and the failure is program's.
    QTemporaryDir treeDir;
    HidFixtureTree tree(treeDir.path().toStdString());
    m_system.roots = tree.roots();
    const CliRun noKeypad = run({"import", document, "--program"});
    EXPECT_EQ(noKeypad.status, kExitNoKeypad);
    EXPECT_TRUE(noKeypad.err.startsWith("padprog-cli import: no keypad found"))
        << noKeypad.err.toStdString();
}

// --wait with the keypad plugged in two seconds after the command started: the plug's events
// (from the simulator's tree, through inotify) have it looked for again, and it is programmed.
TEST_F(ProgramCommandTest, WaitTakesAKeypadPluggedInAfterTheStart) {
    m_keypad =
        std::make_unique<SimulatedKeypadProcess>(PADPROG_KEYPAD_SIM, QStringList{"--unplugged"});
    ASSERT_TRUE(m_keypad->ready());
    m_system.roots = m_keypad->roots();
    const std::shared_ptr<HotplugWatcher> tree = OpenHotplugWatcher(m_system.roots);
    ASSERT_TRUE(tree);
    int waits = 0;
    waitThrough([&](std::chrono::milliseconds) {
        if (++waits == 1) {
            m_clock += 2s;
            EXPECT_TRUE(m_keypad->plugIn());
        }
        return tree->waitForEvents(10s);
    });
    const CliRun result = run({"program", "8", "--wait"});
    EXPECT_EQ(result.status, kExitOk) << result.err.toStdString();
    EXPECT_EQ(result.outLines(), (QStringList{"waiting up to 30 s for the keypad to be plugged in",
                                              "slot 8 (MOD1 7/Home, 2 strokes): programmed",
                                              "1 of 1 slots programmed"}));
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(m_keypad->events({"record"}), QStringList{"record 8 0204 0005"});
}

// A keypad that never comes: the command looks again at every search period, the last wait
// cut to the time left, and ends with exit status 3.
TEST_F(ProgramCommandTest, WaitGivesUpWithNoKeypadWhenTheTimeIsUp) {
    QTemporaryDir treeDir;
    HidFixtureTree tree(treeDir.path().toStdString());
    m_system.roots = tree.roots();
    std::vector<std::chrono::milliseconds> waits;
    waitThrough([&](std::chrono::milliseconds timeout) {
        waits.push_back(timeout);
        m_clock += timeout;
        return std::vector<HotplugEvent>{};
    });
    const CliRun result = run({"program", "8", "--wait=10"});
    EXPECT_EQ(result.status, kExitNoKeypad);
    EXPECT_TRUE(result.err.startsWith("padprog-cli program: no keypad found within 10 s"))
        << result.err.toStdString();
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{4800ms, 4800ms, 400ms}));
}

// A refusal right after a plug is looked at once more, a tick later, before it counts: udev
// may not have given the user access yet.
TEST_F(ProgramCommandTest, WaitLooksOnceMoreAtARefusalRightAfterThePlug) {
    QTemporaryDir treeDir;
    HidFixtureTree tree(treeDir.path().toStdString());
    m_system.roots = tree.roots();
    m_system.ackTimeout = 0ms; // nothing answers in this tree
    std::vector<std::chrono::milliseconds> waits;
    waitThrough([&](std::chrono::milliseconds timeout) {
        waits.push_back(timeout);
        if (waits.size() == 1) {
            plugInKeypadNotYetOpenToTheUser(tree);
            return std::vector<HotplugEvent>{{HotplugEvent::Kind::Added, "hidraw1"}};
        }
        m_io.admit(tree.nodePath(1), NodeAccess::WriteNonBlocking);
        return std::vector<HotplugEvent>{};
    });
    const CliRun result = run({"program", "8", "--wait"});
    EXPECT_EQ(result.status, kExitNoAcknowledgement) << result.err.toStdString();
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{4800ms, 300ms}));
}

// Under udev's events the keypad's keyboard node comes first, while udev still has to give the
// user access to the programming node: --wait waits for that node's own event, which finds the
// keypad or, still refused, ends the wait after one more look.
TEST_F(ProgramCommandTest, WaitUnderUdevWaitsForTheRefusedNodesOwnEvent) {
    for (const bool accessByItsEvent : {true, false}) {
        SCOPED_TRACE(accessByItsEvent);
        QTemporaryDir treeDir;
        HidFixtureTree tree(treeDir.path().toStdString());
        m_system.roots = tree.roots();
        m_system.ackTimeout = 0ms; // nothing answers in this tree
        std::vector<std::chrono::milliseconds> waits;
        waitThrough(
            [&](std::chrono::milliseconds timeout) {
                waits.push_back(timeout);
                switch (waits.size()) {
                case 1:
                    plugInKeypadNotYetOpenToTheUser(tree);
                    return std::vector<HotplugEvent>{{HotplugEvent::Kind::Added, "hidraw0",
                                                      NodeDevpath(tree.roots(), "hidraw0")}};
                case 2: // udev takes its time: the search period passes without an event
                    return std::vector<HotplugEvent>{};
                case 3:
                    if (accessByItsEvent) {
                        m_io.admit(tree.nodePath(1), NodeAccess::WriteNonBlocking);
                    }
                    return std::vector<HotplugEvent>{{HotplugEvent::Kind::Added, "hidraw1",
                                                      NodeDevpath(tree.roots(), "hidraw1")}};
                default:
                    return std::vector<HotplugEvent>{};
                }
            },
            UdevFinishedNodes());
        const CliRun result = run({"program", "8", "--wait"});
        EXPECT_EQ(result.status, accessByItsEvent ? kExitNoAcknowledgement : kExitNoPermission)
            << result.err.toStdString();
        EXPECT_EQ(waits,
                  accessByItsEvent
                      ? (std::vector<std::chrono::milliseconds>{4800ms, 4800ms, 4800ms})
                      : (std::vector<std::chrono::milliseconds>{4800ms, 4800ms, 4800ms, 300ms}));
    }
}

// A keypad found but not opened for writing is named with the error of that open.
TEST_F(ProgramCommandTest, AProgrammingNodeThatDoesNotOpenForWritingIsNamedWithItsError) {
    m_keypad = std::make_unique<SimulatedKeypadProcess>(PADPROG_KEYPAD_SIM);
    ASSERT_TRUE(m_keypad->ready());
    m_system.roots = m_keypad->roots();
    m_io.refuse(m_keypad->programmingNode().toStdString(), NodeAccess::ReadWrite, EBUSY);
    const CliRun result = run({"program", "8"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_TRUE(result.err.startsWith("padprog-cli program: the keypad at " +
                                      m_keypad->programmingNode() +
                                      " could not be opened: Device or resource busy"))
        << result.err.toStdString();
}

// The program itself, at the real time-out, finding the keypad through HID_SYSROOT and the
// working directory through XDG_DATA_HOME.
TEST_F(ProgramCommandTest, TheToolProgramsThroughHidSysroot) {
    SimulatedKeypadProcess keypad(PADPROG_KEYPAD_SIM);
    ASSERT_TRUE(keypad.ready());
    QTemporaryDir dataHome;
    ASSERT_TRUE(QFile::link(m_dir.path(), dataHome.filePath("padprog")));
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HID_SYSROOT", keypad.root());
    environment.insert("XDG_DATA_HOME", dataHome.path());
    tool.setProcessEnvironment(environment);
    tool.start(PADPROG_CLI, {"program", "8"});
    ASSERT_TRUE(tool.waitForFinished(kProcessMs));
    EXPECT_EQ(tool.exitCode(), kExitOk) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(tool.readAllStandardOutput(), "slot 8 (MOD1 7/Home, 2 strokes): programmed\n"
                                            "1 of 1 slots programmed\n");
    EXPECT_EQ(keypad.events({"record"}), QStringList{"record 8 0204 0005"});
}

} // namespace
