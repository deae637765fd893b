#include "DeviceTestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "device/AccessNotice.h"
#include "device/HidInterfaces.h"
#include "device/KeypadLink.h"
#include "device/KeypadSearch.h"
#include "device/ProgRecord.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <set>

namespace {

const QString kSearching = "USB Device detect...";
const QString kFound = "USB Keyboard Device get";
const QString kProgramming = "Programming...";
const QString kOk = "Program OK";
const QString kFailure = "Program falure";
const QStringList kMacro{"2,04", "0,05", "32,06"};
constexpr std::uint8_t kSlot = 8;
constexpr std::uint32_t kKeypadReportBytes = 33;
constexpr int kTicksToFirstSearch = 3;

std::string Ticks(int count) {
    return std::string(static_cast<std::size_t>(count), 'T');
}

// The keypad window as the tick sees it.
class RecordingWindow final : public TransferWindow {
public:
    void showStatusAsSimplePanel() override { m_simplePanel = true; }
    void setStatusText(const QString& text) override { m_status = text; }
    void clearAcknowledgementBox() override { ++m_boxClears; }
    bool acknowledgementBoxReceivesKeys() const override { return m_receivesKeys; }
    void reactivateKeyboardLayout() override { ++m_layoutSteps; }
    void showKeypadProblem(const KeypadProblem& problem) override {
        m_keypadProblems.push_back(problem);
    }
    void showNothingSent(std::uint8_t slot) override { m_nothingSent.push_back(slot); }

    bool m_simplePanel = false;
    QString m_status; // empty until the first text is set
    int m_boxClears = 0;
    int m_layoutSteps = 0;
    bool m_receivesKeys = true;
    std::vector<KeypadProblem> m_keypadProblems;
    std::vector<std::uint8_t> m_nothingSent;
};

class TransferTest : public ::testing::Test {
protected:
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            m_link.tick();
        }
    }

    void findKeypad(const FixtureHidDevice& keypad = {}) {
        m_tree.add(0, keypad);
        tick(kTicksToFirstSearch);
        ASSERT_EQ(m_state.Dev_Found, 1);
    }

    // What the program command does once the keypad is found.
    void program() {
        m_state.Key_No = kSlot;
        BuildProgRecord(kMacro, kSlot, m_state.Prog_Record);
        m_link.requestTransfer();
    }

    // Runs a script: P program command, T tick, A and B acknowledgement keys.
    void run(std::string_view script) {
        for (const char step : script) {
            switch (step) {
            case 'P':
                program();
                break;
            case 'T':
                tick();
                break;
            default:
                m_link.acknowledgementKeyDown(step == 'A' ? kAckKeyA : kAckKeyB);
            }
        }
    }

    // udev's processed event of fixture node `number` as the tree holds it now.
    HotplugEvent udevEvent(HotplugEvent::Kind kind, unsigned number) const {
        const std::string node = "hidraw" + std::to_string(number);
        return {kind, node, NodeDevpath(m_tree.roots(), node)};
    }

    // Everything written to fixture node `number`, which is a plain file.
    std::vector<std::uint8_t> written(unsigned number = 0) const {
        std::ifstream node(m_tree.nodePath(number), std::ios::binary);
        return {std::istreambuf_iterator<char>(node), std::istreambuf_iterator<char>()};
    }

    static std::vector<std::uint8_t> expectedReports(int count) {
        ProgRecordBytes record{};
        BuildProgRecord(kMacro, kSlot, record);
        std::vector<std::uint8_t> reports;
        for (const ReportWindow window : {ReportWindow::First, ReportWindow::Second}) {
            if (count-- > 0) {
                const auto report = BuildOutputReport(record, window, kKeypadReportBytes);
                reports.insert(reports.end(), report.begin(), report.end());
            }
        }
        return reports;
    }

    QTemporaryDir m_dir;
    HidFixtureTree m_tree{m_dir.path().toStdString()};
    SharedState m_state;
    ScriptedDeviceIo m_io;
    RecordingWindow m_window;
    KeypadLink m_link{m_state, m_tree.roots(), m_io, m_window};
};

TEST_F(TransferTest, SearchesOnTheThirdTickThenEverySixteenUntilFound) {
    tick(kTicksToFirstSearch - 1);
    EXPECT_FALSE(m_window.m_simplePanel);
    EXPECT_TRUE(m_window.m_status.isEmpty());

    tick();
    EXPECT_TRUE(m_window.m_simplePanel);
    EXPECT_EQ(m_window.m_status, kSearching);
    EXPECT_EQ(m_state.Dev_Found, 0);

    m_tree.add(0);
    tick(kSearchPeriodTicks - 1);
    EXPECT_EQ(m_window.m_status, kSearching);
    tick();
    EXPECT_EQ(m_window.m_status, kFound);
    EXPECT_EQ(m_state.Dev_Found, 1);
    EXPECT_EQ(m_state.Out_Len, kKeypadReportBytes);

    // Once found, the keypad is never searched for again.
    const std::size_t opensAfterFinding = m_io.opens().size();
    tick(3 * kSearchPeriodTicks);
    EXPECT_EQ(m_io.opens().size(), opensAfterFinding);
}

TEST_F(TransferTest, RefusedCommandTextStaysUntilTheNextSearch) {
    tick(kTicksToFirstSearch);
    // The program command without a keypad:
    m_state.Scan_Count = kSearchPeriodTicks;
    m_state.Stat_No = kStatusNoKeypad;
    tick(kSearchPeriodTicks - 1);
    EXPECT_EQ(m_window.m_status, "USB Keyboar remove or USB not get device");
    tick();
    EXPECT_EQ(m_window.m_status, kSearching);
}

TEST_F(TransferTest, SuccessfulTransferTickByTick) {
    findKeypad();
    program();

    // The layout step ran on the run's first tick, and runs again on the first after Program.
    EXPECT_EQ(m_window.m_layoutSteps, 1);
    tick(); // T1 writes the first report
    EXPECT_EQ(m_state.Layout_Req, 0);
    EXPECT_EQ(m_window.m_layoutSteps, 2);
    EXPECT_EQ(written(), expectedReports(1));
    EXPECT_EQ(m_window.m_status, kFound);

    m_link.acknowledgementKeyDown(kAckKeyA);
    tick(); // T2 shows the successful write and writes the second report
    EXPECT_EQ(m_window.m_status, kProgramming);
    EXPECT_EQ(written(), expectedReports(2));

    m_link.acknowledgementKeyDown(kAckKeyB);
    tick(); // T3
    EXPECT_EQ(m_window.m_status, kOk);
    EXPECT_EQ(m_window.m_boxClears, 1);
    EXPECT_EQ(m_state.Prog_Step, kPhaseIdle);
    EXPECT_EQ(m_state.Ack_Wait, 0);
}

// The keypad answers a report at once by typing: a report is written only while the answer
// can reach Memo1, not while the keypad window that was just shown waits to get the keyboard.
TEST_F(TransferTest, ReportsWaitUntilTheAcknowledgementBoxReceivesKeys) {
    findKeypad();
    m_window.m_receivesKeys = false;
    run("PT");
    EXPECT_TRUE(written().empty());
    m_window.m_receivesKeys = true;
    run("TA");
    EXPECT_EQ(written(), expectedReports(1));

    m_window.m_receivesKeys = false;
    run("T");
    EXPECT_EQ(written(), expectedReports(1));
    EXPECT_EQ(m_state.Prog_Step, kPhaseSecondReportDue);
    m_window.m_receivesKeys = true;
    run("TBT");
    EXPECT_EQ(written(), expectedReports(2));
    EXPECT_EQ(m_window.m_status, kOk);
}

TEST_F(TransferTest, AWindowThatNeverGetsTheKeyboardStillEndsInFailure) {
    findKeypad();
    m_window.m_receivesKeys = false;
    run("P");
    m_state.Key_No = kSlot + 1; // a key clicked meanwhile, to give the window the keyboard
    run(Ticks(kAckTimeoutTicks + 1));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(m_window.m_status, kFailure);
    EXPECT_EQ(m_state.Prog_Step, kPhaseIdle);
    // The user learns why, once, of the slot that was sent: the status text alone would blame
    // the keypad.
    EXPECT_EQ(m_window.m_nothingSent, std::vector<std::uint8_t>{kSlot});
    // Nothing is sent late once the window does get the keyboard.
    m_window.m_receivesKeys = true;
    run("T");
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(m_window.m_nothingSent.size(), 1U);
}

TEST_F(TransferTest, FailureShowsOnTheTickAfterTheTenth) {
    findKeypad();
    run("PTAT" + Ticks(kAckTimeoutTicks - 2)); // ten ticks, never a B
    EXPECT_EQ(m_window.m_status, kProgramming);
    EXPECT_EQ(m_state.Prog_Step, kPhaseIdle);
    tick();
    EXPECT_EQ(m_window.m_status, kFailure);
    // The keypad was sent a report and did not answer: that is no missing keyboard.
    EXPECT_TRUE(m_window.m_nothingSent.empty());
}

struct UnplugCase {
    const char* name;
    int writeError; // 0: noticed by the node's removal event, else by a write failing with it
};

void PrintTo(const UnplugCase& test, std::ostream* out) {
    *out << test.name;
}

class Unplug : public TransferTest, public ::testing::WithParamInterface<UnplugCase> {};

// The keypad pulled out between its two reports: the transfer ends at once with "Program
// falure", nothing more is written, and the failure stays on screen while the searches find
// nothing. Plugged in again (as another node), it is found on the tick after its node appears
// and one program command goes through.
TEST_P(Unplug, EndsTheTransferAtOnceAndTheReplugIsProgrammedAtTheFirstPress) {
    findKeypad();
    run("PTA");
    const std::vector<DeviceHandle> opened{m_state.Hid_Handle, m_state.Write_Handle};
    const int writesBefore = m_io.writeCalls();
    m_tree.remove(0);
    if (GetParam().writeError == 0) {
        m_link.hotplugEvent({HotplugEvent::Kind::Removed, "hidraw0"});
        EXPECT_EQ(m_io.writeCalls(), writesBefore);
    } else {
        m_io.failWritesWith(GetParam().writeError);
        tick();
        m_io.failWritesWith(0);
    }
    EXPECT_EQ(m_window.m_status, kFailure);
    EXPECT_EQ(m_state.Dev_Found, 0);
    EXPECT_EQ(m_state.Out_Len, 0u);
    EXPECT_EQ(m_state.Prog_Step, kPhaseIdle);
    EXPECT_EQ(m_io.closed(), opened);
    m_link.acknowledgementKeyDown(kAckKeyB); // too late: nothing waits for it
    EXPECT_EQ(m_state.Prog_Step, kPhaseIdle);

    const int writesAfterUnplug = m_io.writeCalls();
    const std::size_t opensAfterUnplug = m_io.opens().size();
    tick(1 + kSearchPeriodTicks); // two searches
    EXPECT_EQ(m_window.m_status, kFailure);
    EXPECT_EQ(m_io.writeCalls(), writesAfterUnplug);
    EXPECT_EQ(m_io.opens().size(), opensAfterUnplug); // the searches met no keypad to open

    m_tree.add(1);
    m_link.hotplugEvent({HotplugEvent::Kind::Added, "hidraw1"});
    tick();
    EXPECT_EQ(m_window.m_status, kFound);
    run("PTATBT");
    EXPECT_EQ(m_window.m_status, kOk);
    EXPECT_EQ(written(1), expectedReports(2));
}

INSTANTIATE_TEST_SUITE_P(Noticed, Unplug,
                         ::testing::Values(UnplugCase{"ByTheRemovalEvent", 0},
                                           UnplugCase{"ByTheWriteNoDevice", ENODEV},
                                           // An error that says nothing, but the node is gone.
                                           UnplugCase{"ByTheWriteOtherError", EIO}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Program falure" after an unplug is not replaced by the search text until the user presses
// Program: then the program command's own status and the searches' texts follow as usual.
TEST_F(TransferTest, AFailureByUnplugStaysUntilProgramIsPressed) {
    findKeypad();
    run("PTA");
    m_tree.remove(0);
    m_link.hotplugEvent({HotplugEvent::Kind::Removed, "hidraw0"});
    tick(1 + kSearchPeriodTicks);
    EXPECT_EQ(m_window.m_status, kFailure);

    EXPECT_EQ(m_link.searchBeforeProgram(), KeypadPresence::Missing);
    // What the program command then does without a keypad:
    m_state.Scan_Count = kSearchPeriodTicks;
    m_state.Stat_No = kStatusNoKeypad;
    tick(kSearchPeriodTicks);
    EXPECT_EQ(m_window.m_status, kSearching);
}

// USB may first fail a write to a keypad on its way out with an error that says nothing: the
// next tick tells an unplug (the node has gone: no message) from a keypad that is there but
// did not take the report (the user is told, and the transfer runs into its time-out).
TEST_F(TransferTest, AWriteErrorThatSaysNothingIsJudgedOnTheNextTick) {
    findKeypad();
    run("PTA");
    m_io.failWritesWith(EPROTO);
    tick();
    m_io.failWritesWith(0);
    m_tree.remove(0);
    tick();
    EXPECT_EQ(m_window.m_status, kFailure);
    EXPECT_EQ(m_state.Prog_Step, kPhaseIdle);
    tick();
    EXPECT_EQ(m_window.m_status, kFailure);
    EXPECT_TRUE(m_window.m_keypadProblems.empty());

    m_tree.add(1);
    m_link.hotplugEvent({HotplugEvent::Kind::Added, "hidraw1"});
    tick();
    run("PTA");
    m_io.failWritesWith(EPROTO);
    tick();
    m_io.failWritesWith(0);
    EXPECT_TRUE(m_window.m_keypadProblems.empty());
    tick();
    ASSERT_EQ(m_window.m_keypadProblems.size(), 1U);
    EXPECT_EQ(m_window.m_keypadProblems[0], (KeypadProblem{.kind = KeypadProblemKind::WriteFailed,
                                                           .devicePath = m_tree.nodePath(1),
                                                           .error = EPROTO}));
    tick(kAckTimeoutTicks);
    EXPECT_EQ(m_window.m_status, kFailure);
}

// Another device plugged in where the keypad was gets no report, whether the events came or
// not: the keypad's old handle reaches only the device that went, and the events have the
// keypad let go of and the new node searched, which finds no keypad.
TEST_F(TransferTest, AReplugNeverSendsAReportToAnotherDevice) {
    findKeypad();
    m_tree.remove(0);
    m_tree.add(0, OrdinaryKeyboard());
    run("P" + Ticks(kAckTimeoutTicks + 1));
    EXPECT_EQ(m_window.m_status, kFailure);
    EXPECT_TRUE(written(0).empty());

    m_link.hotplugEvent({HotplugEvent::Kind::Removed, "hidraw0"});
    m_link.hotplugEvent({HotplugEvent::Kind::Added, "hidraw0"});
    EXPECT_EQ(m_state.Dev_Found, 0);
    run("TP" + Ticks(kAckTimeoutTicks + 1));
    EXPECT_EQ(m_window.m_status, kFailure);
    EXPECT_TRUE(written(0).empty());
}

// Events of other nodes leave the keypad held and start no search; a node that appears while
// no keypad is held starts one on the next tick, long before the periodic one.
TEST_F(TransferTest, OnlyEventsThatMatterStartASearchOrLetTheKeypadGo) {
    findKeypad();
    m_tree.add(1, OrdinaryKeyboard());
    const std::size_t opens = m_io.opens().size();
    for (const HotplugEvent& event : {HotplugEvent{HotplugEvent::Kind::Added, "hidraw1"},
                                      HotplugEvent{HotplugEvent::Kind::Changed, "hidraw0"},
                                      HotplugEvent{HotplugEvent::Kind::Removed, "hidraw1"}}) {
        m_link.hotplugEvent(event);
    }
    tick();
    EXPECT_EQ(m_state.Dev_Found, 1);
    EXPECT_EQ(m_io.opens().size(), opens);

    QTemporaryDir dir;
    HidFixtureTree tree(dir.path().toStdString());
    SharedState state;
    KeypadLink link{state, tree.roots(), m_io, m_window};
    link.tick(); // the first search is two ticks away
    tree.add(4);
    link.hotplugEvent({HotplugEvent::Kind::Added, "hidraw4"});
    link.tick();
    EXPECT_EQ(state.Dev_Found, 1);
}

// A node refused right after it appeared may only be waiting for udev to give the user
// access: the search on the next tick tries once more before the user is told.
TEST_F(TransferTest, ARefusalRightAfterAPlugIsRetriedOnceBeforeTheUserIsTold) {
    for (const bool accessArrives : {true, false}) {
        SCOPED_TRACE(accessArrives);
        QTemporaryDir dir;
        HidFixtureTree tree(dir.path().toStdString());
        SharedState state;
        RecordingWindow window;
        KeypadLink link{state, tree.roots(), m_io, window};
        tree.add(0);
        m_io.refuse(tree.nodePath(0), NodeAccess::WriteNonBlocking, EACCES);
        link.hotplugEvent({HotplugEvent::Kind::Added, "hidraw0"});
        link.tick();
        EXPECT_EQ(window.m_status, kSearching);
        EXPECT_TRUE(window.m_keypadProblems.empty());
        if (accessArrives) {
            m_io.admit(tree.nodePath(0), NodeAccess::WriteNonBlocking);
        }
        link.tick();
        EXPECT_EQ(window.m_status, accessArrives ? kFound : kSearching);
        EXPECT_EQ(window.m_keypadProblems.size(), accessArrives ? 0U : 1U);
    }
}

struct UdevRefusalCase {
    const char* name;
    NodeAccess refused;    // the open of the keypad's node that the user may not make yet
    bool accessByItsEvent; // udev has given the user access by the node's processed event
};

void PrintTo(const UdevRefusalCase& test, std::ostream* out) {
    *out << test.name;
}

class UdevRefusal : public TransferTest, public ::testing::WithParamInterface<UdevRefusalCase> {};

// Under udev's events the keypad's keyboard node comes first, and the search it starts meets
// the programming node before udev has given the user access to it. However long udev takes,
// neither that search, nor a periodic one, nor the program command's tells the user about a
// refusal. The programming node's own event starts the search again: it finds the keypad, or,
// still refused, the user is told after the one retry.
TEST_P(UdevRefusal, IsToldOnlyOnceUdevHasFinishedWithTheNode) {
    const UdevRefusalCase& test = GetParam();
    m_link.followUdev(UdevFinishedNodes());
    m_tree.add(0, OrdinaryKeyboard());
    m_tree.add(1);
    const std::string node = m_tree.nodePath(1);
    m_io.refuse(node, test.refused);
    m_link.hotplugEvent(udevEvent(HotplugEvent::Kind::Added, 0));
    tick(1 + kSearchPeriodTicks);
    EXPECT_EQ(m_link.searchBeforeProgram(), KeypadPresence::Missing);
    EXPECT_EQ(m_window.m_status, kSearching);
    EXPECT_EQ(m_state.Dev_Found, 0);
    EXPECT_EQ(m_state.Write_Handle, kNoHandle);
    EXPECT_TRUE(m_window.m_keypadProblems.empty());

    if (test.accessByItsEvent) {
        m_io.admit(node, test.refused);
    }
    m_link.hotplugEvent(udevEvent(HotplugEvent::Kind::Added, 1));
    tick();
    EXPECT_TRUE(m_window.m_keypadProblems.empty());
    if (test.accessByItsEvent) {
        EXPECT_EQ(m_window.m_status, kFound);
        EXPECT_NE(m_state.Write_Handle, kNoHandle);
        return;
    }
    tick();
    ASSERT_EQ(m_window.m_keypadProblems.size(), 1U);
    EXPECT_EQ(m_window.m_keypadProblems[0], RefusalProblem({node, test.refused}));
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, UdevRefusal,
    ::testing::Values(UdevRefusalCase{"ProbeAllowed", NodeAccess::WriteNonBlocking, true},
                      UdevRefusalCase{"WriterAllowed", NodeAccess::ReadWrite, true},
                      UdevRefusalCase{"ProbeStillRefused", NodeAccess::WriteNonBlocking, false},
                      UdevRefusalCase{"WriterStillRefused", NodeAccess::ReadWrite, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A node udev had finished with before padprog listened (a keypad plugged in before it started)
// has no event to come: its refusal is told at the first search. Unplugged and plugged in
// again, it waits for its new event again.
TEST_F(TransferTest, UnderUdevANodeFinishedBeforeTheStartIsToldAtOnceAndAfterAReplugWaits) {
    m_tree.add(0);
    m_link.followUdev(UdevFinishedNodes({NodeDevpath(m_tree.roots(), "hidraw0")}));
    m_io.refuse(m_tree.nodePath(0), NodeAccess::WriteNonBlocking);
    tick(kTicksToFirstSearch);
    EXPECT_EQ(m_window.m_keypadProblems.size(), 1U);

    m_link.hotplugEvent(udevEvent(HotplugEvent::Kind::Removed, 0));
    tick(kSearchPeriodTicks); // the node is back, udev not done with it
    EXPECT_EQ(m_window.m_keypadProblems.size(), 1U);
    m_link.hotplugEvent(udevEvent(HotplugEvent::Kind::Added, 0));
    tick(2);
    EXPECT_EQ(m_window.m_keypadProblems.size(), 2U);
}

class ReplugUnderTheSameName : public TransferTest, public ::testing::WithParamInterface<bool> {};

// A quick replug: the kernel names the new keypad's node as it named the old one (hidraw1), and
// a search may meet the new node before udev's removal of the old one has come. A refusal on
// the new node still waits for the new node's own event, and the old node's late removal does
// not let go of a new keypad found meanwhile: nodes are known by the devpath, which the kernel
// never gives again (here the new keypad is on another USB port, which the fixture's devpath
// shows).
TEST_P(ReplugUnderTheSameName, IsNotTakenForTheNodeBeforeIt) {
    const bool refusedUntilItsEvent = GetParam();
    FixtureHidDevice keypad;
    keypad.usbPort = 2;
    m_tree.add(1, keypad);
    m_link.followUdev(UdevFinishedNodes());
    m_link.hotplugEvent(udevEvent(HotplugEvent::Kind::Added, 1));
    tick();
    ASSERT_EQ(m_state.Dev_Found, 1);
    run("PTA");

    const HotplugEvent oldNodeRemoved = udevEvent(HotplugEvent::Kind::Removed, 1);
    m_tree.remove(1);
    keypad.usbPort = 3;
    if (refusedUntilItsEvent) {
        m_io.refuse(m_tree.nodePath(1), NodeAccess::WriteNonBlocking);
    }
    m_tree.add(1, keypad);
    m_io.failWritesWith(ENODEV); // the second report tells of the unplug
    tick();
    m_io.failWritesWith(0);
    tick(); // searches, before any event of the replug
    EXPECT_EQ(m_state.Dev_Found, refusedUntilItsEvent ? 0 : 1);
    m_link.hotplugEvent(oldNodeRemoved);
    EXPECT_EQ(m_state.Dev_Found, refusedUntilItsEvent ? 0 : 1);

    m_io.admit(m_tree.nodePath(1), NodeAccess::WriteNonBlocking);
    m_link.hotplugEvent(udevEvent(HotplugEvent::Kind::Added, 1));
    tick();
    EXPECT_EQ(m_window.m_status, kFound);
    EXPECT_TRUE(m_window.m_keypadProblems.empty());
}

INSTANTIATE_TEST_SUITE_P(Udev, ReplugUnderTheSameName, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NewNodeRefusedUntilItsEvent" : "NewNodeOpen");
});

// A program command given while the previous transfer still waits has its whole time.
TEST_F(TransferTest, AProgramCommandStartsTheAcknowledgementWaitAfresh) {
    findKeypad();
    run("P" + Ticks(kAckTimeoutTicks - 1) + "PTATBT");
    EXPECT_EQ(m_window.m_status, kOk);
}

struct ProgramSearchCase {
    const char* name;
    bool keypadThere;
    std::optional<NodeAccess> refused;
    KeypadPresence presence;
    std::size_t messages; // after two commands
};

void PrintTo(const ProgramSearchCase& test, std::ostream* out) {
    *out << test.name;
}

class ProgramSearch : public TransferTest,
                      public ::testing::WithParamInterface<ProgramSearchCase> {};

// The program command searches before it gives up. A keypad whose node may not be opened is
// explained at every refused command, since nothing else tells the user; one that was found
// but may not be written is explained once, as the tick's search does.
TEST_P(ProgramSearch, FindsWhatIsPluggedInAndSaysWhyAKeypadCannotBeUsed) {
    const ProgramSearchCase& test = GetParam();
    if (test.keypadThere) {
        m_tree.add(0);
    }
    if (test.refused) {
        m_io.refuse(m_tree.nodePath(0), *test.refused);
    }
    for (int command = 0; command < 2; ++command) {
        EXPECT_EQ(m_link.searchBeforeProgram(), test.presence);
    }
    EXPECT_EQ(m_state.Dev_Found, test.presence == KeypadPresence::Found ? 1 : 0);
    ASSERT_EQ(m_window.m_keypadProblems.size(), test.messages);
    if (test.messages > 0) {
        EXPECT_EQ(m_window.m_keypadProblems[0],
                  RefusalProblem({m_tree.nodePath(0), *test.refused}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProgramSearch,
    ::testing::Values(ProgramSearchCase{"Found", true, std::nullopt, KeypadPresence::Found, 0},
                      ProgramSearchCase{"Missing", false, std::nullopt, KeypadPresence::Missing, 0},
                      ProgramSearchCase{"ProbeRefused", true, NodeAccess::WriteNonBlocking,
                                        KeypadPresence::Unusable, 2},
                      ProgramSearchCase{"WriterRefused", true, NodeAccess::ReadWrite,
                                        KeypadPresence::Found, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A time-out leaves the search countdown at 0; the next search comes within the search period
// (it used to wrap to 255 ticks, 77 s), after "Program falure" was shown.
TEST_F(TransferTest, AfterATimeOutTheNextSearchComesWithinTheSearchPeriod) {
    findKeypad();
    m_io.failWritesWith(EIO); // the keypad stops taking reports and is let go of
    run("PT");
    m_io.failWritesWith(0);
    ASSERT_EQ(m_state.Dev_Found, 0);
    tick(kAckTimeoutTicks);
    EXPECT_EQ(m_window.m_status, kFailure);
    tick(kSearchPeriodTicks - 1);
    EXPECT_EQ(m_window.m_status, kFound);
    EXPECT_EQ(m_state.Dev_Found, 1);
}

// Every descriptor the transfer opens is closed again by the keypad's handle owner, however the
// keypad is let go of.
TEST_F(TransferTest, AThousandSearchesTransfersAndFailedWritesLeaveNoDescriptorOpen) {
    constexpr int kRounds = 1000;
    m_tree.add(0);
    const int descriptorsBefore = OpenDescriptorCount();
    for (int round = 0; round < kRounds; ++round) {
        m_state.Scan_Count = 1;
        tick();
        ASSERT_EQ(m_state.Dev_Found, 1);
        run("PTATBT");
        ASSERT_EQ(m_window.m_status, kOk);
        m_io.failWritesWith(EIO);
        run("PT");
        m_io.failWritesWith(0);
        ASSERT_EQ(m_state.Hid_Handle, kNoHandle);
        tick(kAckTimeoutTicks);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

// A keypad node the user may not open is told about once, not at every search, and again
// after it was gone; an absent node, and the keypad found, stay silent.
TEST_F(TransferTest, RefusedKeypadNodeIsToldOncePerChange) {
    m_tree.add(0);
    const std::string node = m_tree.nodePath(0);
    m_io.refuse(node, NodeAccess::WriteNonBlocking, EACCES);
    tick(kTicksToFirstSearch + kSearchPeriodTicks); // two searches
    EXPECT_EQ(m_window.m_status, kSearching);
    ASSERT_EQ(m_window.m_keypadProblems.size(), 1U);
    EXPECT_EQ(m_window.m_keypadProblems[0], RefusalProblem({node, NodeAccess::WriteNonBlocking}));

    m_io.refuse(node, NodeAccess::WriteNonBlocking, ENOENT); // unplugged
    tick(kSearchPeriodTicks);
    m_io.refuse(node, NodeAccess::WriteNonBlocking, EACCES); // back, still without access
    tick(kSearchPeriodTicks);
    EXPECT_EQ(m_window.m_keypadProblems.size(), 2U);

    m_io.admit(node, NodeAccess::WriteNonBlocking);
    tick(kSearchPeriodTicks);
    EXPECT_EQ(m_window.m_status, kFound);
    EXPECT_EQ(m_window.m_keypadProblems.size(), 2U);
}

struct ScriptCase {
    const char* name;
    std::string script; // after the keypad was found
    QString finalStatus;
    int reportsWritten;
};

void PrintTo(const ScriptCase& test, std::ostream* out) {
    *out << test.name;
}

class TransferScript : public TransferTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(TransferScript, EndsAsTheKeypadAnswers) {
    findKeypad();
    run(GetParam().script);
    EXPECT_EQ(m_window.m_status, GetParam().finalStatus);
    EXPECT_EQ(written(), expectedReports(GetParam().reportsWritten));
    EXPECT_EQ(m_state.Prog_Step, kPhaseIdle);
    EXPECT_EQ(m_window.m_boxClears, GetParam().finalStatus == kOk ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Acknowledgements, TransferScript,
    ::testing::Values(ScriptCase{"AThenB", "PTATBT", kOk, 2},
                      ScriptCase{"ATwice", "PTATAT", kOk, 2},
                      ScriptCase{"NeverB", "PTAT" + Ticks(kAckTimeoutTicks - 1), kFailure, 2},
                      ScriptCase{"NoAnswer", "P" + Ticks(kAckTimeoutTicks + 1), kFailure, 1},
                      // Acknowledgements that no written report waits for are ignored.
                      ScriptCase{"StrayAWhileIdle", "A" + Ticks(kAckTimeoutTicks + 2), kFound, 0},
                      ScriptCase{"StrayABeforeFirstReport", "PATATBT", kOk, 2},
                      ScriptCase{"EarlySecondA", "PTAATBT", kOk, 2},
                      ScriptCase{"EarlyB", "PTB" + Ticks(kAckTimeoutTicks), kFailure, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteFailureCase {
    const char* name;
    FixtureHidDevice keypad;
    bool shortWrites;
    int writerOpenError; // the read-write open fails with it; 0: it opens
    // The last problem told, but for the node, which is the keypad's; nullopt: none.
    std::optional<KeypadProblem> problem;
};

void PrintTo(const WriteFailureCase& test, std::ostream* out) {
    *out << test.name;
}

FixtureHidDevice KeypadNodeLinkedTo(const std::string& target) {
    FixtureHidDevice keypad;
    keypad.node = FixtureNode::Symlink;
    keypad.symlinkTarget = target;
    return keypad;
}

FixtureHidDevice KeypadWithoutOutputReport() {
    FixtureHidDevice keypad;
    keypad.reportDescriptor = SampleDescriptors::mediaKeys();
    return keypad;
}

class FailedWrite : public TransferTest, public ::testing::WithParamInterface<WriteFailureCase> {};

// A failed write shows no "Programming..." and ends in the time-out. A keypad that is there
// but cannot be written is named with the error, not reported missing, and the next command
// finds it again.
TEST_P(FailedWrite, EndsInFailureNamingTheNodeAndTheError) {
    const WriteFailureCase& test = GetParam();
    if (test.shortWrites) {
        m_io.cutWritesShort();
    }
    if (test.writerOpenError != 0) {
        m_io.refuse(m_tree.nodePath(0), NodeAccess::ReadWrite, test.writerOpenError);
    }
    findKeypad(test.keypad);
    program();
    for (int i = 0; i <= kAckTimeoutTicks; ++i) {
        tick();
        EXPECT_NE(m_window.m_status, kProgramming);
    }
    EXPECT_EQ(m_window.m_status, kFailure);
    if (!test.problem) {
        EXPECT_TRUE(m_window.m_keypadProblems.empty());
        return;
    }
    ASSERT_FALSE(m_window.m_keypadProblems.empty());
    KeypadProblem expected = *test.problem;
    expected.devicePath = m_tree.nodePath(0);
    EXPECT_EQ(m_window.m_keypadProblems.back(), expected);
    EXPECT_EQ(m_link.searchBeforeProgram(), KeypadPresence::Found);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FailedWrite,
    ::testing::Values(
        WriteFailureCase{"DeviceFull", KeypadNodeLinkedTo("/dev/full"), false, 0,
                         KeypadProblem{.kind = KeypadProblemKind::WriteFailed, .error = ENOSPC}},
        WriteFailureCase{
            "ShortWrite", FixtureHidDevice{}, true, 0,
            KeypadProblem{.kind = KeypadProblemKind::ShortWrite, .written = 32, .reportBytes = 33}},
        WriteFailureCase{"WriterBusy", FixtureHidDevice{}, false, EBUSY,
                         KeypadProblem{.kind = KeypadProblemKind::OpenFailed, .error = EBUSY}},
        WriteFailureCase{
            "WriterRefused", FixtureHidDevice{}, false, EACCES,
            KeypadProblem{.kind = KeypadProblemKind::Refused, .access = NodeAccess::ReadWrite}},
        WriteFailureCase{"NoOutputReport", KeypadWithoutOutputReport(), false, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
