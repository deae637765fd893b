/*
 * Checks the keypad simulator against the program's own encoding of records. Valid report pairs
 * come from ProgramSends, which builds them with the program's BuildProgRecord and
 * BuildOutputReport; DecodeRecord and KeypadProtocol must accept them. One byte of such a pair is
 * then changed to check each refusal and its exact message. The simulator's tree is searched with
 * the program's SearchKeypad, its plug signals are watched through a HotplugWatcher, and its
 * keyboard node is read for the key presses that acknowledge each report. Because most
 * expectations derive from ProgramSends rather than literal bytes, a change in the program's
 * encoding carries over to these tests.
 */
#include "tools/keypad-sim/KeypadProtocol.h"
#include "tools/keypad-sim/KeypadRecord.h"
#include "tools/keypad-sim/SimulatedKeypadTree.h"

#include "SimulatedKeypadProcess.h"

#include "device/BootKeyboard.h"
#include "device/DeviceIo.h"
#include "device/HotplugWatcher.h"
#include "device/KeypadSearch.h"
#include "device/ProgRecord.h"
#include "platform/linux/UniqueFd.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <unistd.h>

namespace {

// The two output reports of one record, in the order the program sends them.
struct ReportPair {
    KeypadReport first;
    KeypadReport second;
};

// A length mismatch fails the test, but as many bytes as fit are still copied and the rest stay
// zero, so later checks run on a defined report.
KeypadReport ToReport(const std::vector<std::uint8_t>& bytes) {
    KeypadReport report{};
    EXPECT_EQ(bytes.size(), report.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), report.size()), report.begin());
    return report;
}

// The two reports the program sends for `keyNumLines` and `slot`.
ReportPair ProgramSends(const QStringList& keyNumLines, std::uint8_t slot) {
    // The record is built once and then cut into its two windows, each built at
    // kKeypadReportBytes.
    ProgRecordBytes record{};
    BuildProgRecord(keyNumLines, slot, record);
    return {ToReport(BuildOutputReport(record, ReportWindow::First, kKeypadReportBytes)),
            ToReport(BuildOutputReport(record, ReportWindow::Second, kKeypadReportBytes))};
}

// Modifiers cycle through 0 to 7 while usages count up from 4, so Strokes(3) gives "0,4", "1,5"
// and "2,6".
QStringList Strokes(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << QStringLiteral("%1,%2").arg(i % 8).arg(4 + i);
    }
    return lines;
}

struct DecodeCase {
    const char* name;
    QStringList keyNumLines;
    std::uint8_t slot;
};

// Lets gtest show a failing case by its name instead of by its bytes.
void PrintTo(const DecodeCase& test, std::ostream* out) {
    *out << test.name;
}

class DecodesWhatTheProgramSends : public ::testing::TestWithParam<DecodeCase> {};

// Each "modifier,usage" line is split and parsed with toUInt, so "2,04" expects modifier 2 and
// usage 4.
TEST_P(DecodesWhatTheProgramSends, StrokeForStroke) {
    const DecodeCase& test = GetParam();
    const ReportPair reports = ProgramSends(test.keyNumLines, test.slot);
    const RecordCheck check = DecodeRecord(reports.first, reports.second);
    ASSERT_TRUE(check.macro) << check.problem;
    EXPECT_EQ(check.macro->slot, test.slot);
    // Asserted so that the loop below never indexes past the decoded strokes.
    ASSERT_EQ(check.macro->strokes.size(), static_cast<std::size_t>(test.keyNumLines.size()));
    for (qsizetype i = 0; i < test.keyNumLines.size(); ++i) {
        const QStringList fields = test.keyNumLines[i].split(',');
        EXPECT_EQ(check.macro->strokes[i].modifier, fields[0].toUInt()) << "stroke " << i;
        EXPECT_EQ(check.macro->strokes[i].usage, fields[1].toUInt()) << "stroke " << i;
    }
}

// The generator makes each case's name the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Records, DecodesWhatTheProgramSends,
    ::testing::Values(DecodeCase{"Empty", {}, 1}, DecodeCase{"ShiftA", {"2,04"}, 8},
                      // The terminator is the first data byte of the second report.
                      DecodeCase{"FifteenStrokes", Strokes(15), 0},
                      // No terminator at all.
                      DecodeCase{"ThirtyStrokes", Strokes(kMaxStrokes), kHighestKeypadSlot},
                      // A modifier byte with the top bit is a stroke, not the terminator.
                      DecodeCase{"TopModifierBit", {"130,04", "0,05"}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// One byte of a valid pair changed, and the check that must catch it.
struct Corruption {
    // Also used as the test name's suffix.
    const char* name;
    QStringList keyNumLines;
    // Selects which report of the pair gets the changed byte.
    bool inSecondReport;
    // Index into the selected report, report ID byte included.
    std::size_t byte;
    std::uint8_t value;
    // The exact text DecodeRecord must give; the message numbers bytes across both reports, with
    // byte 6 of the first report as "byte 6" and byte 31 of the second as "byte 63".
    const char* problem;
};

void PrintTo(const Corruption& test, std::ostream* out) {
    *out << test.name;
}

class RefusesCorruptRecord : public ::testing::TestWithParam<Corruption> {};

// A pair that decodes without the change must, after it, give no macro and exactly the expected
// problem.
TEST_P(RefusesCorruptRecord, NamingTheFault) {
    const Corruption& test = GetParam();
    // Every corruption starts from a record for slot 8.
    ReportPair reports = ProgramSends(test.keyNumLines, 8);
    (test.inSecondReport ? reports.second : reports.first)[test.byte] = test.value;
    const RecordCheck check = DecodeRecord(reports.first, reports.second);
    EXPECT_FALSE(check.macro);
    EXPECT_EQ(check.problem, test.problem);
}

// For the "Checksum" case the single stroke 2,04 with the 0xFF terminator sums to 0x105, whose low
// byte 0x05 is the valid checksum; writing 0x06 at byte 32 of the second report must name both
// values.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusesCorruptRecord,
    ::testing::Values(
        Corruption{"ReportId", {"2,04"}, true, 0, 0x01, "report ID is not 0"},
        Corruption{"Header", {"2,04"}, false, 1, 0x54, "header is 0x54, not 0x55"},
        Corruption{"SlotPastTheLast", {"2,04"}, false, 2, 44, "slot 44 does not exist"},
        Corruption{
            "Checksum", {"2,04"}, true, 32, 0x06, "checksum is 0x06, the strokes add up to 0x05"},
        // A stroke after the terminator would be lost by the keypad.
        Corruption{"ByteAfterTerminator",
                   {"2,04"},
                   false,
                   6,
                   0x02,
                   "byte 6 after the last stroke is 0x02, not 0"},
        // The byte before the checksum is 0 even when the stroke area is full.
        Corruption{"PaddingOfFullRecord", Strokes(kMaxStrokes), true, 31, 0x01,
                   "byte 63 after the last stroke is 0x01, not 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// By the stroke names that padprog-cli list and the backup document use.
TEST(DescribesMacro, ByStrokeNamesAndBytes) {
    // A modifier byte is named bit by bit: 0x45 gives LCtrl, LAlt and RAlt. The bytes follow in
    // hex, and the last stroke, 0x00 0xE8, appears only as its two bytes.
    EXPECT_EQ(DescribeMacro({8, {{0x02, 0x04}}}), "slot 8: LShift+A (02 04)");
    EXPECT_EQ(DescribeMacro({3, {{0x45, 0x29}, {0x80, 0x05}, {0x08, 0x00}, {0x00, 0xE8}}}),
              "slot 3: LCtrl+LAlt+RAlt+Escape (45 29), NumLock+B (80 05), LWin (08 00), 0x00 0xE8");
    EXPECT_EQ(DescribeMacro({1, {}}), "slot 1: no strokes");
}

// Whatever the policy, the first report never yields a macro, and the second stores the macro
// under its slot.
TEST(KeypadProtocol, AnswersEachReportOfARecordAndStoresIt) {
    struct PolicyCase {
        AckPolicy policy;
        AckKey afterFirst;
        AckKey afterSecond;
    };
    for (const PolicyCase& test : {PolicyCase{AckPolicy::Both, AckKey::A, AckKey::B},
                                   PolicyCase{AckPolicy::FirstOnly, AckKey::A, AckKey::None},
                                   PolicyCase{AckPolicy::None, AckKey::None, AckKey::None}}) {
        // Shows the policy as its integer in any failure inside the loop.
        SCOPED_TRACE(static_cast<int>(test.policy));
        // A fresh keypad for each policy, so no half-received record carries over from the
        // previous case.
        KeypadProtocol keypad(test.policy);
        const ReportPair reports = ProgramSends({"2,04"}, 8);
        const ReportOutcome first = keypad.receive(reports.first);
        EXPECT_EQ(first.ack, test.afterFirst);
        EXPECT_FALSE(first.macro);
        const ReportOutcome second = keypad.receive(reports.second);
        EXPECT_EQ(second.ack, test.afterSecond);
        ASSERT_TRUE(second.macro);
        EXPECT_EQ(*second.macro, (KeypadMacro{8, {{2, 4}}}));
        EXPECT_EQ(keypad.macros().at(8), (std::vector<KeyStroke>{{2, 4}}));
    }
}

// A first report arriving while a record still waits for its second report starts over: it is
// answered with A, the dropped half is reported as a problem, and slot 8 is never stored.
TEST(KeypadProtocol, ANewRecordReplacesOneLeftWithoutItsSecondReport) {
    KeypadProtocol keypad(AckPolicy::Both);
    const ReportPair abandoned = ProgramSends({"2,04"}, 8);
    const ReportPair next = ProgramSends({"0,05"}, 9);
    keypad.receive(abandoned.first);

    const ReportOutcome restart = keypad.receive(next.first);
    EXPECT_EQ(restart.ack, AckKey::A);
    EXPECT_FALSE(restart.problem.empty());
    const ReportOutcome done = keypad.receive(next.second);
    ASSERT_TRUE(done.macro);
    EXPECT_EQ(done.macro->slot, 9);
    EXPECT_FALSE(keypad.macros().contains(8));
}

// A report that cannot begin or finish a record gets no acknowledgement.
TEST(KeypadProtocol, DropsReportsThatDoNotFitARecordUnanswered) {
    KeypadProtocol keypad(AckPolicy::Both);
    const ReportPair reports = ProgramSends({"2,04"}, 8);

    const ReportOutcome stray = keypad.receive(reports.second);
    EXPECT_EQ(stray.ack, AckKey::None);
    EXPECT_EQ(stray.problem, "report does not begin a record: dropped");

    KeypadReport corrupt = reports.second;
    // Flips the checksum's lowest bit, 0x05 to 0x04, so the message names 0x04 against 0x05.
    corrupt.back() ^= 1;
    keypad.receive(reports.first);
    const ReportOutcome refused = keypad.receive(corrupt);
    EXPECT_EQ(refused.ack, AckKey::None);
    EXPECT_EQ(refused.problem, "record refused: checksum is 0x04, the strokes add up to 0x05");
    // The refused record is gone: its valid second report alone now begins nothing.
    EXPECT_EQ(keypad.receive(reports.second).ack, AckKey::None);
    // Neither the stray report nor the refused record left a macro.
    EXPECT_TRUE(keypad.macros().empty());
}

// The program's search over the simulator's tree, as padprog runs it.
class SimulatedKeypadTreeSearch : public ::testing::Test {
protected:
    // Builds the simulator's tree in the temporary directory. It optionally opens a reader on the
    // programming node first and returns SearchKeypad's count. m_reader stays open for the
    // fixture's lifetime, so the node keeps its reader while the program writes.
    std::uint8_t search(std::uint16_t usbVersion, bool readerPresent) {
        const SimulatedKeypadTree tree =
            BuildSimulatedKeypadTree(m_dir.path().toStdString(), usbVersion);
        m_programmingNode = tree.programmingNode;
        if (readerPresent) {
            m_reader.reset(::open(tree.programmingNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        }
        return SearchKeypad(m_keypad, HidRootsUnder(m_dir.path().toStdString()));
    }

    QTemporaryDir m_dir;
    SharedState m_state;
    SystemDeviceIo m_io;
    // Declared after m_state and m_io, which it is built from, so they are constructed first.
    KeypadHandles m_keypad{m_state, m_io};
    std::string m_programmingNode;
    UniqueFd m_reader;
};

TEST_F(SimulatedKeypadTreeSearch, FindsTheProgrammingInterfaceAndItsReportsArrive) {
    // A count of 1 means the keypad was found, and the output report length is set from it.
    ASSERT_EQ(search(kKeypadUsbVersion, true), 1);
    EXPECT_EQ(m_state.Out_Len, kKeypadReportBytes);

    const ReportPair reports = ProgramSends({"2,04"}, 8);
    // The write goes through the program's own device I/O; the test's reader on the node must then
    // receive the same bytes.
    ASSERT_EQ(m_io.write(m_state.Write_Handle, reports.first), std::int64_t{kKeypadReportBytes});
    KeypadReport received{};
    ASSERT_EQ(::read(m_reader.get(), received.data(), received.size()),
              static_cast<ssize_t>(kKeypadReportBytes));
    EXPECT_EQ(received, reports.first);
}

TEST_F(SimulatedKeypadTreeSearch, AnotherVersionIsNotTheKeypad) {
    // Any USB version other than the keypad's keeps the search from taking the device.
    EXPECT_EQ(search(0x0102, true), 0);
}

// Why the simulator reads its node before the program searches: a write-only non-blocking
// open of a FIFO fails while nobody reads it.
TEST_F(SimulatedKeypadTreeSearch, IsNotFoundWhileNobodyReadsTheNode) {
    EXPECT_EQ(search(kKeypadUsbVersion, false), 0);
}

// SIGUSR1 and SIGUSR2 take the keypad's nodes out of the tree and put them back as the kernel
// does, so that padprog's hotplug watch sees them go and come, and its search finds the keypad
// only while it is plugged in.
TEST(SimulatedKeypadPlug, SignalsUnplugAndPlugTheKeypadIn) {
    // Started unplugged, so the first search finds nothing. The watcher is opened before any plug,
    // so every node's coming and going is seen.
    SimulatedKeypadProcess keypad(PADPROG_KEYPAD_SIM, {"--unplugged"});
    ASSERT_TRUE(keypad.ready());
    const std::unique_ptr<HotplugWatcher> watcher = OpenHotplugWatcher(keypad.roots());
    ASSERT_TRUE(watcher);
    SharedState state;
    SystemDeviceIo io;
    KeypadHandles handles(state, io);
    EXPECT_EQ(SearchKeypad(handles, keypad.roots()), 0);

    ASSERT_TRUE(keypad.plugIn());
    EXPECT_EQ(SearchKeypad(handles, keypad.roots()), 1);
    ASSERT_TRUE(keypad.unplug());
    // Unplugging removes the node file itself, not only the device behind it.
    EXPECT_FALSE(QFile::exists(keypad.programmingNode()));
    EXPECT_EQ(SearchKeypad(handles, keypad.roots()), 0);
    ASSERT_TRUE(keypad.plugIn());
    EXPECT_EQ(SearchKeypad(handles, keypad.roots()), 1);

    using Kind = HotplugEvent::Kind;
    // Nodes appear in order 0 and 1 and go in reverse order, 1 before 0.
    EXPECT_EQ(watcher->takeEvents(), (std::vector<HotplugEvent>{{Kind::Added, "hidraw0"},
                                                                {Kind::Added, "hidraw1"},
                                                                {Kind::Removed, "hidraw1"},
                                                                {Kind::Removed, "hidraw0"},
                                                                {Kind::Added, "hidraw0"},
                                                                {Kind::Added, "hidraw1"}}));
}

// How long received waits for each next input report before giving up.
constexpr int kAnswerMs = 5000;

// The simulator as padprog-cli meets it: no X display, the acknowledgements as key presses on
// the keyboard node.
class KeyboardNode : public ::testing::Test {
protected:
    // The programming node is opened for blocking writes and the keyboard node for non-blocking
    // reads; both opens come before either assertion so that each failure is reported.
    void SetUp() override {
        ASSERT_TRUE(m_keypad.ready());
        m_programming.reset(
            ::open(m_keypad.programmingNode().toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC));
        m_keyboard.reset(::open(m_keypad.keyboardNode().toLocal8Bit().constData(),
                                O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(m_programming);
        ASSERT_TRUE(m_keyboard);
    }

    // A report must go out in one whole write, as hidraw takes one report per write.
    void send(const KeypadReport& report) {
        ASSERT_EQ(::write(m_programming.get(), report.data(), report.size()),
                  static_cast<ssize_t>(report.size()));
    }

    // The next `count` input reports, one read each as hidraw hands them out; fewer if they do
    // not come within kAnswerMs of each other.
    std::vector<BootKeyboardReport> received(std::size_t count) {
        // The loop ends once count reports have arrived, when poll times out or fails, or on a
        // short or failed read.
        std::vector<BootKeyboardReport> reports;
        pollfd watched{m_keyboard.get(), POLLIN, 0};
        while (reports.size() < count && ::poll(&watched, 1, kAnswerMs) > 0) {
            BootKeyboardReport report{};
            if (::read(m_keyboard.get(), report.data(), report.size()) !=
                static_cast<ssize_t>(report.size())) {
                break;
            }
            reports.push_back(report);
        }
        return reports;
    }

    // Started with its default arguments, unlike the unplugged start above.
    SimulatedKeypadProcess m_keypad{PADPROG_KEYPAD_SIM};
    UniqueFd m_programming;
    UniqueFd m_keyboard;
};

// Each acknowledgement is one press: a report holding the key followed by an empty report
// releasing it.
TEST_F(KeyboardNode, PressesAAfterTheFirstReportAndBAfterTheSecond) {
    const ReportPair reports = ProgramSends({"2,04"}, 8);
    const std::vector<BootKeyboardReport> pressA{BootKeyboardKeysHeld({kUsageKeyA}),
                                                 BootKeyboardKeysHeld({})};
    const std::vector<BootKeyboardReport> pressB{BootKeyboardKeysHeld({kUsageKeyB}),
                                                 BootKeyboardKeysHeld({})};
    send(reports.first);
    EXPECT_EQ(received(pressA.size()), pressA);
    send(reports.second);
    EXPECT_EQ(received(pressB.size()), pressB);
}

} // namespace
