/*
 * Tests the slot transfer, which writes a macro record's two output reports to the keypad and
 * waits for key presses as acknowledgement. FakeKeypad serves as both the device I/O and the input
 * source. Each accepted write queues the scripted boot-keyboard reports a fixed delay later on a
 * virtual clock. Transfer hands that clock to TransferSlot, so time-outs pass in no real time.
 * Cases check the outcome, how many reports were written, that Prog_Step ends idle, and where the
 * clock stops.
 */
#include "device/SlotTransfer.h"
#include "device/BootKeyboard.h"
#include "device/ProgRecord.h"

#include <QStringList>
#include <cerrno>
#include <deque>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr std::uint32_t kReportBytes = 33;
constexpr DeviceHandle kWriteHandle = 7;
const BootKeyboardReport kPressA = BootKeyboardKeysHeld({kUsageKeyA});
const BootKeyboardReport kPressB = BootKeyboardKeysHeld({kUsageKeyB});
const BootKeyboardReport kReleased = BootKeyboardKeysHeld({});

using Answer = std::vector<BootKeyboardReport>;

// A keypad on a clock of its own: it takes output reports and, some time after each, sends the
// input reports the test scripted for it. Waiting for input moves the clock, never sleeps.
class FakeKeypad final : public DeviceIo, public InputReportSource {
public:
    FakeKeypad(std::vector<Answer> answers, milliseconds delay)
        : m_answers(std::move(answers)), m_delay(delay) {}

    OpenedNode open(const std::string&, NodeAccess) override { return {}; }
    void close(DeviceHandle) override {}
    std::int64_t write(DeviceHandle handle, std::span<const std::uint8_t> bytes) override {
        // Only the handle KeypadFound stores counts as the keypad. A refused write returns -1 and
        // neither records the bytes nor queues answers.
        if (handle != kWriteHandle || m_refuseWrites) {
            return -1;
        }
        // Answers are indexed by how many reports came before, so answer 0 follows the first
        // report and answer 1 the second; writes beyond the script get no answer.
        if (m_written.size() < m_answers.size()) {
            for (const BootKeyboardReport& report : m_answers[m_written.size()]) {
                m_input.push_back({m_now + m_delay, {report.begin(), report.end()}});
            }
        }
        m_written.emplace_back(bytes.begin(), bytes.end());
        return static_cast<std::int64_t>(bytes.size());
    }

    InputReport next(milliseconds timeout) override {
        if (m_failInput) {
            return {InputReport::Kind::Failed, {}, ENODEV};
        }
        // Hands over the earliest queued report if it arrives within the time-out, and moves the
        // clock to its arrival. The max keeps reports queued earlier by sendNow from moving the
        // clock back. Otherwise the whole time-out passes and an empty report is returned.
        if (!m_input.empty() && m_input.front().at <= m_now + timeout) {
            m_now = std::max(m_now, m_input.front().at);
            InputReport report{InputReport::Kind::Report, m_input.front().bytes, {}};
            m_input.pop_front();
            return report;
        }
        m_now += timeout;
        return {};
    }

    // A key press the keypad sent before the transfer started.
    void sendNow(const BootKeyboardReport& report) {
        m_input.push_back({m_now, {report.begin(), report.end()}});
    }

    TransferClock::time_point now() const { return m_now; }
    const std::vector<std::vector<std::uint8_t>>& written() const { return m_written; }
    void refuseWrites() { m_refuseWrites = true; }
    void failInput() { m_failInput = true; }

private:
    struct Pending {
        TransferClock::time_point at;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Answer> m_answers;
    milliseconds m_delay;
    TransferClock::time_point m_now{};
    std::deque<Pending> m_input;
    std::vector<std::vector<std::uint8_t>> m_written;
    bool m_refuseWrites = false;
    bool m_failInput = false;
};

SharedState KeypadFound() {
    SharedState state;
    state.Write_Handle = kWriteHandle;
    state.Out_Len = kReportBytes;
    // The transfer needs a write handle, a report length matching kReportBytes and an already
    // built record; here that is two strokes for slot 8.
    BuildProgRecord({"2,04", "0,05"}, 8, state.Prog_Record);
    return state;
}

SlotTransferOutcome Transfer(SharedState& state, FakeKeypad& keypad) {
    // The clock lambda reads the fake keypad's time, so TransferSlot's deadlines follow the time
    // that next() advances.
    return TransferSlot(state, keypad, keypad, kAckTimeout, [&] { return keypad.now(); });
}

struct AnswerCase {
    const char* name;
    std::vector<Answer> answers;
    SlotTransferResult result;
    std::size_t reportsWritten;
};

void PrintTo(const AnswerCase& test, std::ostream* out) {
    *out << test.name;
}

class KeypadAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(KeypadAnswers, DecideTheOutcomeAsInTheKeypadWindow) {
    const AnswerCase& test = GetParam();
    FakeKeypad keypad(test.answers, 100ms);
    SharedState state = KeypadFound();
    const SlotTransferOutcome outcome = Transfer(state, keypad);
    EXPECT_EQ(outcome.result, test.result);
    EXPECT_EQ(keypad.written().size(), test.reportsWritten);
    EXPECT_EQ(state.Prog_Step, kPhaseIdle);
    if (test.result != SlotTransferResult::Acknowledged) {
        // Both acknowledgements together have the window's time-out, counted from the first
        // report.
        EXPECT_EQ(keypad.now(), TransferClock::time_point{} + kAckTimeout);
    }
}

// Silent and BFirst write only one report, because the second is sent only after A acknowledges
// the first. ATwice shows that a released and pressed-again A also acknowledges the second report,
// while AHeld shows that A still held from the first answer is no new press. In AmongOtherKeys, A
// counts even when it appears beside a key that was already held.
INSTANTIATE_TEST_SUITE_P(
    Answers, KeypadAnswers,
    ::testing::Values(
        AnswerCase{"AThenB",
                   {{kPressA, kReleased}, {kPressB, kReleased}},
                   SlotTransferResult::Acknowledged,
                   2},
        AnswerCase{"ATwice",
                   {{kPressA, kReleased}, {kPressA, kReleased}},
                   SlotTransferResult::Acknowledged,
                   2},
        AnswerCase{
            "OnlyA", {{kPressA, kReleased}, {}}, SlotTransferResult::NoSecondAcknowledgement, 2},
        AnswerCase{"Silent", {}, SlotTransferResult::NoFirstAcknowledgement, 1},
        // B acknowledges only the second report.
        AnswerCase{"BFirst", {{kPressB, kReleased}}, SlotTransferResult::NoFirstAcknowledgement, 1},
        // A key still held is pressed once, however many reports hold it.
        AnswerCase{"AHeld",
                   {{kPressA, kPressA}, {kPressA}},
                   SlotTransferResult::NoSecondAcknowledgement,
                   2},
        // Other keys, and A among them, as a keyboard sends them.
        AnswerCase{
            "AmongOtherKeys",
            {{BootKeyboardKeysHeld({0x1E}), BootKeyboardKeysHeld({0x1E, kUsageKeyA}), kReleased},
             {kPressB}},
            SlotTransferResult::Acknowledged,
            2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlotTransfer, WritesTheTwoReportsOfTheRecordByteForByte) {
    FakeKeypad keypad({{kPressA, kReleased}, {kPressB, kReleased}}, 0ms);
    SharedState state = KeypadFound();
    ASSERT_EQ(Transfer(state, keypad).result, SlotTransferResult::Acknowledged);
    ASSERT_EQ(keypad.written().size(), 2U);
    EXPECT_EQ(keypad.written()[0],
              BuildOutputReport(state.Prog_Record, ReportWindow::First, kReportBytes));
    EXPECT_EQ(keypad.written()[1],
              BuildOutputReport(state.Prog_Record, ReportWindow::Second, kReportBytes));
}

TEST(SlotTransfer, AKeyPressedBeforeTheFirstReportAcknowledgesNothing) {
    FakeKeypad keypad({}, 0ms);
    // Both reports are queued at time zero, before the first report is written, and must not count
    // as its acknowledgement.
    keypad.sendNow(kPressA);
    keypad.sendNow(kReleased);
    SharedState state = KeypadFound();
    EXPECT_EQ(Transfer(state, keypad).result, SlotTransferResult::NoFirstAcknowledgement);
}

TEST(SlotTransfer, AFailedWriteOrReadEndsTheSlotAtOnce) {
    FakeKeypad refusing({}, 0ms);
    refusing.refuseWrites();
    SharedState state = KeypadFound();
    // The clock never moves, so a refused write ends the slot without waiting out any time-out.
    EXPECT_EQ(Transfer(state, refusing).result, SlotTransferResult::WriteFailed);
    EXPECT_EQ(refusing.now(), TransferClock::time_point{});
    EXPECT_EQ(state.Prog_Step, kPhaseIdle);

    FakeKeypad unplugged({}, 0ms);
    unplugged.failInput();
    // This reuses the state from the refused write, which the check above showed to be back at
    // idle.
    const SlotTransferOutcome outcome = Transfer(state, unplugged);
    EXPECT_EQ(outcome.result, SlotTransferResult::InputFailed);
    // The errno from the failed read reaches the outcome unchanged.
    EXPECT_EQ(outcome.error, ENODEV);
}

} // namespace
