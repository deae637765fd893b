/*
 * Runs padprog-cli doctor in this process over a made-up system. That system is a HID device tree
 * under a temporary folder, which is also the root under which udev rule folders and /dev are
 * looked for. It also has a scripted device I/O that refuses chosen opens, a prepared working
 * directory, and seat and display answers that the tests set. Each test changes one part, then
 * checks the exit status and the report lines, each begun by "ok      ", "warning " or "problem ".
 * With the keypad plugged in, the first test's lines run: interfaces, node access, udev rule,
 * seat, working directory, display, hotplug events, then the verdict.
 */
#include "CliTestSupport.h"
#include "DeviceTestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "device/AccessNotice.h"
#include "storage/UnconfirmedSlots.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace {

// Shared by both nodes that plugKeypad adds, so they belong to one USB device.
constexpr unsigned kKeypadPort = 2;

class DoctorCommandTest : public CliTest {
protected:
    // m_tree is declared after m_treeDir, so the folder exists before the tree is built in it. The
    // system reaches m_io by address and m_seat through a lambda capturing this. As a result, a
    // later change to m_seat or a refusal set on m_io is seen by the copy of the system that run
    // makes. systemRoot is the tree folder, so installRule's paths and the reported udev, sysfs
    // and /dev paths all lie under it.
    DoctorCommandTest() : m_tree(m_treeDir.path().toStdString()) {
        m_system.roots = m_tree.roots();
        m_system.io = &m_io;
        m_system.defaultWorkDir = m_dir.path();
        m_system.systemRoot = m_treeDir.path();
        m_system.seat = [this] { return m_seat; };
        // Reachable unless a test replaces this function, as the test without a keypad does.
        m_system.display = [] { return DisplayStatus{true, "X display :0"}; };
    }

    // The keypad as it is plugged in: its keyboard interface and its programming interface,
    // two nodes of one USB device.
    void plugKeypad() {
        // The keyboard interface carries a boot keyboard report descriptor. The programming
        // interface keeps FixtureHidDevice's own descriptor, which the report lists as collection
        // 0x000C/0x0001.
        FixtureHidDevice keyboard;
        keyboard.usbPort = kKeypadPort;
        keyboard.reportDescriptor = SampleDescriptors::bootKeyboard();
        FixtureHidDevice programming;
        programming.usbPort = kKeypadPort;
        // Added at 0 and 1, the nodes are reported as hidraw0 and hidraw1. Their paths are kept to
        // build the expected lines.
        m_keyboardNode = QString::fromStdString(m_tree.add(0, keyboard));
        m_programmingNode = QString::fromStdString(m_tree.add(1, programming));
    }

    // dir is a folder below the tree root, such as /usr/lib/udev/rules.d. The file is numbered 70,
    // below the 73 that the late-rule test requires.
    void installRule(const QString& dir) {
        writeFileBytes(m_treeDir.path() + dir + "/70-padprog.rules",
                       QByteArray(kUdevRuleLine.data(), qsizetype(kUdevRuleLine.size())) + "\n");
    }

    QTemporaryDir m_treeDir;
    HidFixtureTree m_tree;
    PreparedWorkDir m_dir;
    ScriptedDeviceIo m_io;
    SeatStatus m_seat{SeatStatus::State::ActiveAtSeat, "session 2 at seat0 is active"};
    QString m_keyboardNode;
    QString m_programmingNode;
};

TEST_F(DoctorCommandTest, ASetUpThatCanProgramTheKeypadPassesEveryCheck) {
    plugKeypad();
    installRule("/usr/lib/udev/rules.d");
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitOk) << result.out.toStdString();
    const QStringList lines = result.outLines();
    // Asserted, so a wrong count stops the test before the lines are indexed past their end.
    ASSERT_EQ(lines.size(), 10) << result.out.toStdString();
    EXPECT_EQ(lines[0],
              "ok      keypad interface hidraw0 (" + m_keyboardNode +
                  "): USB, vendor 0xFFFF product 0x0200 version 0x0101, collection "
                  "0x0001/0x0006: the keyboard interface, which sends the acknowledgements");
    EXPECT_EQ(lines[1], "ok      keypad interface hidraw1 (" + m_programmingNode +
                            "): USB, vendor 0xFFFF product 0x0200 version 0x0101, collection "
                            "0x000C/0x0001: the programming interface");
    // Only the start of the access lines is compared; the text in parentheses is not checked.
    EXPECT_TRUE(lines[2].startsWith("ok      " + m_programmingNode +
                                    ": you may open it for reading and writing ("));
    EXPECT_TRUE(
        lines[3].startsWith("ok      " + m_keyboardNode + ": you may open it for reading ("));
    EXPECT_EQ(lines[4],
              "ok      udev rule: " + m_treeDir.path() + "/usr/lib/udev/rules.d/70-padprog.rules");
    EXPECT_EQ(lines[5], "ok      seat: session 2 at seat0 is active");
    EXPECT_EQ(lines[6], "ok      working directory " + m_dir.path() + ": 78 slot files read");
    EXPECT_EQ(lines[7], "ok      display: X display :0 is reachable");
    EXPECT_EQ(lines[8], "ok      hotplug events: from inotify on " + m_treeDir.path() +
                            "/dev; padprog finds the keypad the moment it is plugged in");
    EXPECT_EQ(lines[9], "padprog can program the keypad.");
}

TEST_F(DoctorCommandTest, ARefusedNodeIsExplainedWithTheRuleAndTheSeat) {
    plugKeypad();
    // A refused read-and-write open ends the run in kExitNoPermission. The rule in
    // /usr/local/lib/udev/rules.d is reported as not read by udev, and the problem line carries
    // the rule line to put in /etc/udev/rules.d.
    m_io.refuse(m_programmingNode.toStdString(), NodeAccess::ReadWrite);
    installRule("/usr/local/lib/udev/rules.d");
    m_seat = {SeatStatus::State::NotAtSeat, "your sessions have no seat: 5 (tty, remote)"};
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitNoPermission);
    const QStringList lines = result.outLines();
    ASSERT_EQ(lines.size(), 10) << result.out.toStdString();
    EXPECT_TRUE(
        lines[2].startsWith("problem " + m_programmingNode +
                            ": you may not open it for reading and writing: Permission denied ("))
        << lines[2].toStdString();
    EXPECT_TRUE(
        lines[4].startsWith("problem udev rule: none gives the keypad to the user at the seat in " +
                            m_treeDir.path() + "/etc/udev/rules.d, "))
        << lines[4].toStdString();
    EXPECT_TRUE(
        lines[4].contains("(" + m_treeDir.path() +
                          "/usr/local/lib/udev/rules.d/70-padprog.rules is not read by udev)"));
    EXPECT_TRUE(lines[4].contains(
        QString::fromUtf8(kUdevRuleLine.data(), qsizetype(kUdevRuleLine.size()))));
    EXPECT_TRUE(lines[5].startsWith("problem seat: your sessions have no seat: 5 (tty, remote); "))
        << lines[5].toStdString();
    EXPECT_EQ(lines[9], "padprog cannot program the keypad yet: see the problems above.");
}

// A keypad held by another program is the first problem; the refused keyboard node behind it
// still makes the missing rule and the missing seat problems.
TEST_F(DoctorCommandTest, ARefusalAfterAnotherProblemStillExplainsTheRuleAndTheSeat) {
    plugKeypad();
    // EBUSY on the programming node is reported as another program holding it, and the run ends in
    // kExitFailure rather than kExitNoPermission. The keyboard node's refusal, with no rule and no
    // seat, still produces the rule and seat problems.
    m_io.refuse(m_programmingNode.toStdString(), NodeAccess::WriteNonBlocking, EBUSY);
    m_io.refuse(m_keyboardNode.toStdString(), NodeAccess::ReadNonBlocking);
    m_seat = {SeatStatus::State::NotAtSeat, "your sessions have no seat: 5 (tty, remote)"};
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitFailure);
    const QStringList lines = result.outLines();
    ASSERT_EQ(lines.size(), 10) << result.out.toStdString();
    EXPECT_TRUE(lines[2].endsWith("(another program holds it)")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("problem " + m_keyboardNode + ": you may not open it"))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith("problem udev rule: ")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].startsWith("problem seat: ")) << lines[5].toStdString();
}

TEST_F(DoctorCommandTest, HelpListsEveryExitStatusItEndsWith) {
    const QString help = run({"doctor", "--help"}).out;
    for (const int status :
         {kExitOk, kExitFailure, kExitUsage, kExitNoKeypad, kExitNoPermission, kExitBadSlotFiles}) {
        // Each status must start a help line as two spaces, the number and two spaces.
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1  ").arg(status)))
            << status << " missing from:\n"
            << help.toStdString();
    }
}

TEST_F(DoctorCommandTest, ARuleThatRunsAfterTheSeatRulesIsTooLate) {
    plugKeypad();
    // A rule numbered 99 still counts as installed, so the status stays kExitOk and the report
    // gives only a warning.
    writeFileBytes(m_treeDir.path() + "/etc/udev/rules.d/99-padprog.rules",
                   QByteArray(kUdevRuleLine.data(), qsizetype(kUdevRuleLine.size())));
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_EQ(result.outLines()[4], "warning udev rule: " + m_treeDir.path() +
                                        "/etc/udev/rules.d/99-padprog.rules runs after "
                                        "73-seat-late.rules, too late for uaccess; give it a "
                                        "number below 73");
}

TEST_F(DoctorCommandTest, WithoutAKeypadItSaysSoAndStillChecksTheRest) {
    m_tree.add(0, OrdinaryKeyboard());
    // No device folder to watch for the keypad being plugged in.
    std::filesystem::remove_all(m_tree.roots().devDir);
    // One line in slot 9's KeyNum file makes that slot's files a warning, not a bad-slot-files
    // exit.
    m_dir.writeSlotFile("KeyNum9.txt", "0,04\r\n");
    m_system.display = [] {
        return DisplayStatus{false, "neither WAYLAND_DISPLAY nor DISPLAY is set"};
    };
    const CliRun result = run({"doctor"});
    // The missing keypad decides the status over the warnings. Without a keypad there are no
    // access lines, so the report has seven lines.
    EXPECT_EQ(result.status, kExitNoKeypad);
    EXPECT_EQ(
        result.outLines(),
        (QStringList{
            "problem no keypad among the 1 HID interfaces in " + m_treeDir.path() +
                "/sys/class/hidraw: plug the keypad in (lsusb lists it as ffff:0200)",
            result.outLines()[1], // the udev rule: missing, which matters once the keypad is there
            "ok      seat: session 2 at seat0 is active",
            "warning working directory " + m_dir.path() +
                ": 78 slot files read; the files of slot 9 have problems (padprog-cli list shows "
                "them)",
            "warning display: neither WAYLAND_DISPLAY nor DISPLAY is set; padprog's window "
            "needs a desktop session (padprog-cli needs none)",
            "warning hotplug events: none (cannot watch " + m_treeDir.path() +
                "/dev: No such file or directory); padprog finds a keypad plugged in at its next "
                "search, within 5 s",
            "padprog cannot program the keypad yet: see the problems above.",
        }));
    // The rule line is copied from the output into the list above, so only its start is checked
    // here.
    EXPECT_TRUE(result.outLines()[1].startsWith("warning udev rule: none gives the keypad"));
}

TEST_F(DoctorCommandTest, AKeypadOfAnotherVersionIsNotTheKeypad) {
    FixtureHidDevice other;
    // A device differing only in usbVersion is listed as not used, and the problem names the
    // version and collection that padprog needs.
    other.usbVersion = 0x0102;
    m_tree.add(0, other);
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitNoKeypad);
    EXPECT_TRUE(result.outLines()[0].startsWith("ok      keypad interface hidraw0 ("));
    EXPECT_TRUE(
        result.outLines()[0].endsWith("version 0x0102, collection 0x000C/0x0001: not used"));
    EXPECT_EQ(result.outLines()[1], "problem none of these is the keypad padprog programs: a USB "
                                    "device ffff:0200 of version 0x0101 with a Consumer Control "
                                    "collection (0x000C/0x0001)");
}

// What a save cut short left is removed and reported; slots the keypad lags behind are
// counted, and leave the keypad programmable.
TEST_F(DoctorCommandTest, ReportsWhatSavesCutShortLeftAndWhatTheKeypadLacks) {
    plugKeypad();
    installRule("/etc/udev/rules.d");
    // Two unconfirmed slots and one leftover temporary file give the working directory three lines
    // from index 6. The status stays kExitOk.
    MarkSlotsUnconfirmed(m_dir.path().toStdString(), {8, 41});
    m_dir.writeSlotFile(".padprog-LineBuf8.txt.Ab12Cd", "1\r\n");
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitOk) << result.out.toStdString();
    const QString place = "working directory " + m_dir.path() + ": ";
    EXPECT_EQ(result.outLines().mid(6, 3),
              (QStringList{"ok      " + place +
                               "removed 1 temporary file(s) that saves cut short left: " +
                               m_dir.slotFile(".padprog-LineBuf8.txt.Ab12Cd"),
                           "ok      " + place + "78 slot files read",
                           "warning " + place +
                               "2 slot(s) saved but not on the keypad yet (8, 41); \"padprog-cli "
                               "program --unconfirmed\" sends them"}));
}

// A recovery record that is no save of padprog's (here a link to the user's own file) keeps
// the window program from saving: a problem, left alone.
TEST_F(DoctorCommandTest, ARecordThatIsNotPadprogsIsAProblem) {
    plugKeypad();
    installRule("/etc/udev/rules.d");
    writeFileBytes(m_dir.file("notes.txt"), "the user's own\n");
    // A symbolic link named as the recovery record ends the run in kExitFailure, and doctor leaves
    // the link in place.
    ASSERT_EQ(symlink("../notes.txt", QFile::encodeName(m_dir.slotFile(".padprog-intent"))), 0);
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_TRUE(result.outLines()[6].startsWith(
        "problem working directory " + m_dir.path() + ": \"" + m_dir.slotFile(".padprog-intent") +
        "\" is not a record of a save that padprog began: it is a symbolic link."))
        << result.out.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.slotFile(".padprog-intent")));
}

TEST_F(DoctorCommandTest, MissingSlotFilesAreBadSlotFiles) {
    plugKeypad();
    installRule("/etc/udev/rules.d");
    // One missing slot file gives kExitBadSlotFiles. The problem line names the first file that
    // cannot be read, with its error.
    ASSERT_TRUE(QFile::remove(m_dir.slotFile("KeyNum17.txt")));
    const CliRun result = run({"doctor"});
    EXPECT_EQ(result.status, kExitBadSlotFiles);
    EXPECT_EQ(result.outLines()[6],
              QStringLiteral("problem working directory %1: 1 of 78 slot files "
                             "cannot be read, first: Cannot open file \"%2\". "
                             "No such file or directory; the padprog command "
                             "creates missing ones empty")
                  .arg(m_dir.path(), m_dir.slotFile("KeyNum17.txt")));
}

} // namespace
