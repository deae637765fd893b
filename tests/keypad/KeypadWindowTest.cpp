#include "app/Program.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"
#include "platform/Errors.h"
#include "platform/SyntheticInput.h"

#include "ControlLookup.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Qt's key for a letter beyond Latin-1 is its upper-case code point: Ф and И of a Russian
// layout, at the A and B positions.
constexpr int kQtKeyCyrillicEf = 0x0424;
constexpr int kQtKeyCyrillicI = 0x0418;

// A started program in a prepared working directory, with no HID devices to find.
class KeypadWindowTest : public ::testing::Test {
protected:
    KeypadWindowTest() : m_program(HidRootsUnder(m_dir.file("no-devices").toStdString()), m_io) {}

    void start() {
        ASSERT_TRUE(m_program.start());
        m_program.keypadWindow().Show();
    }
    TForm1& form() { return m_program.keypadWindow(); }
    SharedState& state() { return m_program.state(); }

    // "plain", "marked" or "keycap" for the picture a key shows.
    QString look(std::string_view name) {
        const QString file = ControlNamed<TImage>(form(), name).Picture().fileName();
        if (file.endsWith("/BMP/1.bmp")) {
            return "plain";
        }
        if (file.endsWith("/BMP/2.bmp")) {
            return "marked";
        }
        return file.startsWith(":/builtin/") ? "keycap" : file;
    }
    void program(int slot) {
        m_dir.writeSlotFile(QStringLiteral("KeyCode%1.txt").arg(slot), "a\r\n");
    }

    PreparedWorkDir m_dir;
    SystemDeviceIo m_io;
    Program m_program;
};

} // namespace

TEST_F(KeypadWindowTest, StartsInMod0WithProgrammedKeysMarkedAndTheFocusInMemo1) {
    program(41); // Key_10 in "MOD0"
    program(2);  // Key_9 in "MOD1" only
    program(8);  // a number-pad key: not shown in "MOD0"
    start();

    EXPECT_EQ(QDir::fromNativeSeparators(QString::fromStdString(state().AppPath)),
              QDir::currentPath());
    EXPECT_EQ(form().BitBtn1->Caption(), "MOD0");
    EXPECT_EQ(form().StatusBar->DisplayedText(), "");
    EXPECT_TRUE(form().Memo1->Focused());
    EXPECT_FALSE(m_program.editorWindow().Visible());
    EXPECT_EQ(look("Key_9"), "plain");
    EXPECT_EQ(look("Key_10"), "marked");
    EXPECT_EQ(look("Key_17"), "keycap");
    EXPECT_FALSE(ControlNamed(form(), "Key_17").Enabled());
    EXPECT_TRUE(ControlNamed(form(), "Key_12").Enabled());
    for (std::size_t i = 0; i < kKeypadLegends.size(); ++i) {
        EXPECT_TRUE(form().legend(i).Visible()) << kKeypadLegends[i].name;
    }
}

TEST_F(KeypadWindowTest, TheModeButtonSwitchesSlotsKeysAndLegends) {
    program(41);
    program(2);
    program(8);
    start();
    form().BitBtn1->SetFocus(); // the mode button must hand the focus back to Memo1

    form().BitBtn1->Click();
    EXPECT_EQ(state().Mode_Flag, 1);
    EXPECT_EQ(form().BitBtn1->Caption(), "MOD1");
    EXPECT_TRUE(form().Memo1->Focused());
    EXPECT_EQ(look("Key_9"), "marked");  // slot 2
    EXPECT_EQ(look("Key_10"), "plain");  // slot 4
    EXPECT_EQ(look("Key_17"), "marked"); // slot 8
    EXPECT_EQ(look("Key_18"), "plain");
    EXPECT_TRUE(ControlNamed(form(), "Key_17").Enabled());
    for (std::size_t i = 0; i < kKeypadLegends.size(); ++i) {
        EXPECT_EQ(form().legend(i).Visible(), !kKeypadLegends[i].modeLegend)
            << kKeypadLegends[i].name;
    }

    form().BitBtn1->Click();
    EXPECT_EQ(form().BitBtn1->Caption(), "MOD0");
    EXPECT_EQ(look("Key_10"), "marked");
    EXPECT_EQ(look("Key_17"), "plain"); // the plain picture after a return from "MOD1"
    EXPECT_FALSE(ControlNamed(form(), "Key_17").Enabled());
    EXPECT_TRUE(form().legend(0).Visible());
    EXPECT_TRUE(form().Memo1->Focused());
}

TEST_F(KeypadWindowTest, AMissingSlotFileStopsTheRefreshAtThatKey) {
    start();
    form().BitBtn1->Click();                        // "MOD1": every key shows plain
    program(9);                                     // Key_21
    program(27);                                    // Key_31, after the failing key
    QFile::remove(m_dir.slotFile("KeyCode17.txt")); // Key_22

    RecordingErrorDisplay errors;
    form().BitBtn1->Click(); // to "MOD0": the refresh fails before the caption changes
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages()[0].contains("log/KeyCode17.txt"));
    EXPECT_EQ(state().Mode_Flag, 0);
    EXPECT_EQ(form().BitBtn1->Caption(), "MOD1");
    EXPECT_TRUE(ControlNamed(form(), "Key_31").Enabled());

    // In "MOD1" the keys before the failing one are refreshed, the ones after keep their look.
    state().Mode_Flag = 1;
    EXPECT_THROW(form().Load_Key(), FileOpenError);
    EXPECT_EQ(look("Key_21"), "marked");
    EXPECT_EQ(look("Key_31"), "plain");
}

// The keypad types HID usages 0x04 and 0x05, the keys at the A and B positions: they
// acknowledge whatever the desktop's layout types there, and no input method stands between
// them and Memo1. The key at AZERTY's A, which the layout's key code alone would take for Q.
TEST_F(KeypadWindowTest, AcknowledgementsCountByThePhysicalKeyWhateverTheLayout) {
    struct LayoutKeys {
        const char* layout;
        std::uint32_t scanA, scanB; // evdev code + 8; 0 where no scan code is reported
        int keyA, keyB;
        QString textA, textB;
    };
    const LayoutKeys layouts[] = {
        {"US", 38, 56, Qt::Key_A, Qt::Key_B, "a", "b"},
        {"AZERTY", 38, 56, Qt::Key_Q, Qt::Key_B, "q", "b"},
        {"Russian", 38, 56, kQtKeyCyrillicEf, kQtKeyCyrillicI, QStringLiteral("ф"),
         QStringLiteral("и")},
        {"Offscreen", 0, 0, Qt::Key_A, Qt::Key_B, "a", "b"},
    };
    start();
    EXPECT_FALSE(form().Memo1->widget()->testAttribute(Qt::WA_InputMethodEnabled));
    for (const LayoutKeys& keys : layouts) {
        SCOPED_TRACE(keys.layout);
        state().Prog_Step = kPhaseFirstReport; // the first report was written
        SyntheticInput::TypeLayoutKey(form(), keys.scanA, keys.keyA, keys.textA);
        EXPECT_EQ(state().Prog_Step, kPhaseSecondReportDue);
        state().Prog_Step = kPhaseSecondReport;
        SyntheticInput::TypeLayoutKey(form(), keys.scanB, keys.keyB, keys.textB);
        EXPECT_EQ(state().Prog_Step, kPhaseAcknowledged);
    }

    // AZERTY's Q position types "a" but is not the keypad's A.
    state().Prog_Step = kPhaseFirstReport;
    SyntheticInput::TypeLayoutKey(form(), 24, Qt::Key_A, "a");
    EXPECT_EQ(state().Prog_Step, kPhaseFirstReport);
    state().Prog_Step = kPhaseIdle;
}

// Switching to "MOD0" disables the number-pad keys before it loads their pictures: with the
// plain picture missing it stops, but no key is left clickable to open a slot of "MOD1".
TEST_F(KeypadWindowTest, AFailedSwitchToMod0LeavesNoNumberPadKeyEnabled) {
    for (const int slot : {40, 41, 42, 43}) {
        program(slot); // the top row shows the marked picture in "MOD0"
    }
    start();
    form().BitBtn1->Click();
    ASSERT_TRUE(QFile::remove(m_dir.file("BMP/1.bmp")));
    RecordingErrorDisplay errors;
    form().BitBtn1->Click();
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages()[0].contains("BMP/1.bmp"));
    for (const KeypadKey& key : kKeypadKeys) {
        EXPECT_EQ(form().keyImage(key).Enabled(), key.topRow()) << key.name;
    }
}

TEST(KeypadStartup, FailsWithoutTheLogFolderShowingTheErrorAndNoWindow) {
    ScopedWorkDir dir;
    SystemDeviceIo io;
    Program program(HidRootsUnder(dir.file("no-devices").toStdString()), io);
    RecordingErrorDisplay errors;
    EXPECT_FALSE(program.start());
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages()[0].contains("log/KeyCode40.txt"))
        << errors.messages()[0].toStdString();
    EXPECT_EQ(program.state().Form1, nullptr);
}
