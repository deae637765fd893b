// The keypad plugged in and pulled out while padprog runs: the keypad window watches the
// fixture tree's dev folder (inotify, as without udev), and the events arrive through the
// event loop.

#include "ProgramFixture.h"

#include "platform/SyntheticInput.h"
#include "storage/UnconfirmedSlots.h"

#include <QCoreApplication>
#include <filesystem>

namespace {

const QString kSearching = "USB Device detect...";
const QString kFound = "USB Keyboard Device get";

// Descriptors open in this process.
int OpenDescriptorCount() {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return static_cast<int>(std::distance(begin(fds), end(fds)));
}

class HotplugTest : public ProgramTest {
protected:
    // What the window system delivers between ticks: here, the hotplug events.
    void deliverEvents() { QCoreApplication::processEvents(); }
};

TEST_F(HotplugTest, AKeypadPluggedInIsFoundOnTheNextTickAndOnePulledOutIsGoneAtOnce) {
    m_tree.remove(0);
    deliverEvents();
    tick(3);
    ASSERT_EQ(statusText(), kSearching);

    m_tree.add(0);
    deliverEvents();
    EXPECT_EQ(statusText(), kSearching);
    tick();
    EXPECT_EQ(statusText(), kFound);
    EXPECT_EQ(state().Dev_Found, 1);

    m_tree.remove(0);
    deliverEvents();
    EXPECT_EQ(statusText(), kSearching);
    EXPECT_EQ(state().Dev_Found, 0);
    EXPECT_EQ(state().Hid_Handle, kNoHandle);
    EXPECT_EQ(state().Write_Handle, kNoHandle);
}

// Slot 41 (Key_10 in "MOD0") given the stroke q: the record's bytes in the first report.
const QByteArray kFirstReportOfQ = expectedReport({{1, 0x55}, {2, 41}, {4, 0x14}, {5, 0xFF}});

// The keypad pulled out during a transfer and plugged back in: one press of Program, without
// a restart, programs it, whether or not a tick searched between the replug and the press.
TEST_F(HotplugTest, AfterAReplugTheFirstPressOfProgramProgramsTheKeypad) {
    findKeypad();
    clickKeypadKey("Key_10");
    clickEditorKey("KeyQ");
    clickEditorButton(*editor().SpeedButton2);
    tick();
    ASSERT_EQ(reportsReceived(), kFirstReportOfQ);
    keypadTypes(0x41);
    m_tree.remove(0);
    deliverEvents();
    EXPECT_EQ(statusText(), "Program falure");
    tick(); // the search finds nothing; the failure stays to be read
    EXPECT_EQ(statusText(), "Program falure");

    m_keypadNode = m_tree.add(0);
    clickKeypadKey("Key_10"); // its files hold the q now
    RecordingErrorDisplay errors;
    clickEditorButton(*editor().SpeedButton2); // before any tick: the press searches
    EXPECT_FALSE(editor().Visible());
    tick();
    EXPECT_EQ(reportsReceived(), kFirstReportOfQ);
    keypadTypes(0x41);
    tick();
    keypadTypes(0x42);
    tick();
    EXPECT_EQ(statusText(), "Program OK");
    EXPECT_TRUE(errors.messages().isEmpty()) << errors.messages().join('\n').toStdString();
}

// The keypad pulled out once it has typed its last answer has the macro: the transfer ends in
// "Program OK" and the slot is confirmed.
TEST_F(HotplugTest, AKeypadPulledOutAfterItsLastAnswerHasTheMacro) {
    findKeypad();
    clickKeypadKey("Key_10");
    clickEditorKey("KeyQ");
    clickEditorButton(*editor().SpeedButton2);
    tick();
    keypadTypes(0x41);
    tick();
    keypadTypes(0x42);
    m_tree.remove(0);
    deliverEvents();
    EXPECT_EQ(state().Dev_Found, 0);
    tick();
    EXPECT_EQ(statusText(), "Program OK");
    EXPECT_TRUE(UnconfirmedSlots(state().AppPath).isEmpty());
}

TEST_F(HotplugTest, ClosingTheKeypadWindowReleasesTheKeypadsHandles) {
    const int descriptorsBefore = OpenDescriptorCount();
    findKeypad();
    ASSERT_NE(state().Write_Handle, kNoHandle);
    SyntheticInput::RequestClose(keypad());
    EXPECT_EQ(state().Hid_Handle, kNoHandle);
    EXPECT_EQ(state().Write_Handle, kNoHandle);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

} // namespace
