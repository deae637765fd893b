// padprog on a real Linux kernel: the keypad is a USB gadget (padprog-keypad-sim --gadget) on
// dummy_hcd, found through the default /sys and /dev, its acknowledgements typed through its
// own keyboard and read by Qt's evdev keyboard plugin. The windows are driven by clicks while
// the program's real timers run. Runs only inside the test guest (run-vm).

#include "RealKernel.h"
#include "ControlLookup.h"
#include "TestSupport.h"
#include "Waiting.h"

#include "app/Program.h"
#include "device/HotplugWatcher.h"
#include "device/linux/HotplugSources.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"
#include "tools/keypad-sim/KeypadGadget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGenericPluginFactory>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The first search comes on the third 300 ms tick; the transfer takes three ticks, or ends
// in failure after ten.
constexpr auto kSearchTime = 3s;
constexpr auto kTransferTime = 5s;
// A refused program command has the search run 16 ticks later.
constexpr auto kSearchAfterRefusalTime = 7s;
constexpr auto kReplugTime = 10s;
constexpr int kCliMs = 30000; // two slots, each answered within a second
// The unprivileged user the permission scenario runs as.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// The keypad drops the record whose second report never came when the next one begins.
const QString kHalfRecordDropped =
    QStringLiteral("record left without its second report: a new record begins");

// A key press that reached a control, with the scan code the input stack gave it.
struct KeyArrival {
    int key;
    quint32 scanCode;
};

// Notes every key press that reaches the watched widget, and runs `onPress` before the widget
// sees it.
class KeyRecorder final : public QObject {
public:
    std::vector<KeyArrival> presses;
    std::function<void(int key)> onPress;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            presses.push_back({key->key(), key->nativeScanCode()});
            if (onPress) {
                onPress(key->key());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Notes every status text the keypad window shows, in order. It looks before each event the
// program handles (as an event filter of the whole application), so that a text shown until the
// next event only (the next tick's) is seen even when a starved machine has both events handled
// in one pass of the event loop, between two looks of a wait.
class StatusRecorder final : public QObject {
public:
    explicit StatusRecorder(std::function<QString()> status) : m_status(std::move(status)) {}

    const QStringList& seen() {
        note();
        return m_seen;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        note();
        return QObject::eventFilter(watched, event);
    }

private:
    void note() {
        const QString shown = m_status();
        if (!shown.isEmpty() && (m_seen.isEmpty() || m_seen.last() != shown)) {
            m_seen.append(shown);
        }
    }

    std::function<QString()> m_status;
    QStringList m_seen;
};

// The kernel's form of the access control list "user::rw-, user:<uid>:rw-, group::---,
// mask::rw-, other::---" (the posix_acl_access extended attribute): a version word, then
// entries of tag, permissions and id, little-endian.
std::vector<std::uint8_t> ReadWriteAclFor(uid_t user) {
    constexpr std::uint32_t kVersion = 2;
    constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                            kOther = 0x20;
    constexpr std::uint16_t kReadWrite = 0x04 | 0x02;
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    put(kVersion, 4);
    const std::array<std::array<std::uint32_t, 3>, 5> entries = {{{kUserObj, kReadWrite, kNoId},
                                                                  {kUser, kReadWrite, user},
                                                                  {kGroupObj, 0, kNoId},
                                                                  {kMask, kReadWrite, kNoId},
                                                                  {kOther, 0, kNoId}}};
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

// The gadget's binding to its USB device controller: writing "" unplugs the keypad from the
// computer, writing the controller's name plugs it back in.
QString GadgetUdcFile() {
    return QStringLiteral("%1/%2/UDC").arg(kConfigfsGadgetsDir, kKeypadGadgetName);
}

class RealKernel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("HID_SYSROOT"));
        m_program.emplace(HidRootsFromEnvironment(), m_io);
        ASSERT_TRUE(m_program->start());
        keypad().Show();
        keypad().Memo1->widget()->installEventFilter(&m_keys);
        QCoreApplication::instance()->installEventFilter(&m_statuses);
    }

    TForm1& keypad() { return m_program->keypadWindow(); }
    TForm2& editor() { return m_program->editorWindow(); }
    QString status() { return keypad().StatusBar->DisplayedText(); }

    // Runs the program until its status bar shows `text`.
    bool waitForStatus(const QString& text, std::chrono::milliseconds deadline) {
        return WaitUntil([&] { return status() == text; }, deadline, WhileWaiting::RunEvents);
    }

    // What a user does to give key "7/Home" of "MOD1" (slot 8) the macro Shift+A.
    void programShiftAIntoKey17() {
        ClickControl(keypad(), "BitBtn1");
        ClickControl(keypad(), "Key_17");
        ASSERT_TRUE(editor().Visible());
        ClickControl(editor(), "KeyShift1L");
        ClickControl(editor(), "KeyShift1L"); // a double click locks it
        ClickControl(editor(), "KeyA");
        ASSERT_EQ(editor().KeyCodex->Text(), "Shift+A");
        ClickControl(editor(), "SpeedButton2");
        ASSERT_TRUE(keypad().Visible());
    }

    void expectSlot8Files() const {
        EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyNum8.txt")), "2,04\r\n");
        EXPECT_EQ(readFileBytes(m_dir.slotFile("KeyCode8.txt")), "Shift+A\r\n");
        EXPECT_EQ(readFileBytes(m_dir.slotFile("LineBuf8.txt")), "7\r\n");
    }

    PreparedWorkDir m_dir;
    SystemDeviceIo m_io;
    std::optional<Program> m_program;
    KeyRecorder m_keys;
    KeypadEvents m_keypad;
    StatusRecorder m_statuses{[this] { return status(); }};
};

TEST_F(RealKernel, OneMacroTravelsFromTheEditorToTheKeypadAndBack) {
    ASSERT_TRUE(waitForStatus("USB Keyboard Device get", kSearchTime)) << status().toStdString();
    ASSERT_NO_FATAL_FAILURE(programShiftAIntoKey17());
    ASSERT_TRUE(waitForStatus("Program OK", kTransferTime)) << status().toStdString();

    EXPECT_EQ(m_keypad.exchange(), (std::vector<KeypadEvent>{{"report", kFirstReport},
                                                             {"ack", "A"},
                                                             {"report", kSecondReport},
                                                             {"record", "8 0204"},
                                                             {"ack", "B"}}));
    // Both letters came through the kernel's input stack (synthetic keys carry no scan code).
    ASSERT_EQ(m_keys.presses.size(), 2U);
    EXPECT_EQ(m_keys.presses[0].key, Qt::Key_A);
    EXPECT_EQ(m_keys.presses[1].key, Qt::Key_B);
    EXPECT_NE(m_keys.presses[0].scanCode, 0U);
    expectSlot8Files();
}

// Plugging the keypad in and out: its gadget bound to the controller and unbound again. Where
// udev runs (the guest's second run), padprog takes udev's events, else inotify's on /dev.
class RealKernelHotplug : public RealKernel {
protected:
    void SetUp() override {
        RealKernel::SetUp();
        m_udc = readFileBytes(GadgetUdcFile()).trimmed();
        ASSERT_FALSE(m_udc.isEmpty());
    }
    // A test that failed half-way leaves the keypad plugged in for the next.
    void TearDown() override {
        if (!m_udc.isEmpty() && readFileBytes(GadgetUdcFile()).trimmed().isEmpty()) {
            plugIn();
        }
        RealKernel::TearDown();
    }

    void unplug() { writeFileBytes(GadgetUdcFile(), "\n"); }
    void plugIn() { writeFileBytes(GadgetUdcFile(), m_udc + "\n"); }

    // The desktop's input stack takes up the replugged keypad's keyboard, so that its typing
    // reaches the window again (Qt's own hotplugging of input devices is not in use here).
    void takeUpTheKeyboard() {
        const std::optional<QString> keyboard = KeypadKeyboardNode(kReplugTime);
        ASSERT_TRUE(keyboard) << "the replugged keypad's keyboard did not appear";
        ASSERT_NE(QGenericPluginFactory::create(QStringLiteral("evdevkeyboard"), *keyboard),
                  nullptr);
    }

    QByteArray m_udc;
};

// The keypad unplugged the moment its first acknowledgement arrives, so the transfer is cut
// off; then plugged back in. The transfer ends with "Program falure", which stays until the
// keypad is found again as soon as it is back, and one press of Program programs it.
TEST_F(RealKernelHotplug, AKeypadUnpluggedDuringATransferIsProgrammedByTheFirstPressAfterIt) {
    ASSERT_TRUE(waitForStatus("USB Keyboard Device get", kSearchTime)) << status().toStdString();
    m_keys.onPress = [&](int key) {
        if (key == Qt::Key_A && m_keys.presses.size() == 1) {
            unplug();
        }
    };
    ASSERT_NO_FATAL_FAILURE(programShiftAIntoKey17());
    ASSERT_TRUE(waitForStatus("Program falure", kTransferTime)) << status().toStdString();
    EXPECT_EQ(m_keys.presses.size(), 1U);

    plugIn();
    ASSERT_TRUE(waitForStatus("USB Keyboard Device get", kReplugTime)) << status().toStdString();
    ASSERT_NO_FATAL_FAILURE(takeUpTheKeyboard());
    ClickControl(keypad(), "Key_17");
    ASSERT_EQ(editor().KeyCodex->Text(), "Shift+A");
    RecordingErrorDisplay nothingToSay;
    ClickControl(editor(), "SpeedButton2");
    ASSERT_TRUE(keypad().Visible());
    ASSERT_TRUE(waitForStatus("Program OK", kTransferTime)) << status().toStdString();
    EXPECT_TRUE(nothingToSay.messages().isEmpty())
        << nothingToSay.messages().join('\n').toStdString();

    // Whether "Programming..." came before the unplug depends on which came first, the next
    // tick or the kernel's removal of the node.
    QStringList seen = m_statuses.seen();
    if (seen.size() > 1 && seen[1] == "Programming...") {
        seen.removeAt(1);
    }
    EXPECT_EQ(seen, (QStringList{"USB Keyboard Device get", "Program falure",
                                 "USB Keyboard Device get", "Programming...", "Program OK"}));
    EXPECT_EQ(m_keypad.exchange(), (std::vector<KeypadEvent>{{"report", kFirstReport},
                                                             {"ack", "A"},
                                                             {"report", kFirstReport},
                                                             {"problem", kHalfRecordDropped},
                                                             {"ack", "A"},
                                                             {"report", kSecondReport},
                                                             {"record", "8 0204"},
                                                             {"ack", "B"}}));
    expectSlot8Files();
}

// How long after the controller is unbound the status bar shows the search text, and after it
// is bound again "USB Keyboard Device get"; and how much of that came after the hotplug event
// that matters reached the program (the rest is the kernel's, and udev's where it runs): the
// removal of the keypad's programming node, and its addition ("?" when a search started by
// another node found it first). Measured, not asserted: the goal is 0.5 s from the controller,
// one tick (0.3 s) from the event; the periodic search alone took up to 4.8 s. The figures go
// to the test's output.
TEST_F(RealKernelHotplug, PlugAndUnplugShowWithinMomentsOfTheController) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 3;
    const bool udevRuns = ::access(kUdevControlSocket, F_OK) == 0;
    // The same events padprog takes, timed as they arrive.
    const std::unique_ptr<HotplugWatcher> events =
        OpenHotplugWatcher(HidRootsUnder(""), kUdevControlSocket);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->source(), udevRuns ? HotplugSource::Udev : HotplugSource::Inotify);
    ASSERT_TRUE(waitForStatus("USB Keyboard Device get", kSearchTime)) << status().toStdString();

    // Milliseconds from `start`, and from the first event after it that `matters`, to `text`
    // shown.
    const auto timeUntil = [&](Clock::time_point start, const QString& text,
                               const std::function<bool(const HotplugEvent&)>& matters) {
        std::optional<Clock::time_point> firstEvent;
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (const HotplugEvent& event : events->takeEvents()) {
                    if (!firstEvent && matters(event)) {
                        firstEvent = Clock::now();
                    }
                }
                return status() == text;
            },
            kReplugTime, WhileWaiting::RunEvents))
            << status().toStdString();
        const Clock::time_point shown = Clock::now();
        const auto ms = [&](Clock::time_point from) {
            return QString::number(
                std::chrono::duration_cast<std::chrono::milliseconds>(shown - from).count());
        };
        return ms(start) + " (" + (firstEvent ? ms(*firstEvent) : QStringLiteral("?")) + ")";
    };
    // The programming node's own events: udev may still deliver the previous plug's additions
    // after the unplug, and the keypad's other nodes come and go before or after it.
    const auto isProgrammingNode = [](const std::string& node) {
        const std::optional<QString> programmingNode = KeypadProgrammingNode(0ms);
        return programmingNode && QFileInfo(*programmingNode).fileName().toStdString() == node;
    };
    QStringList unplugs;
    QStringList plugs;
    for (int round = 0; round < kRounds; ++round) {
        const std::optional<QString> programmingNode = KeypadProgrammingNode(0ms);
        ASSERT_TRUE(programmingNode);
        const std::string removedNode = QFileInfo(*programmingNode).fileName().toStdString();
        events->takeEvents();
        unplug();
        unplugs << timeUntil(Clock::now(), "USB Device detect...", [&](const HotplugEvent& event) {
            return event.kind == HotplugEvent::Kind::Removed && event.node == removedNode;
        });
        plugIn();
        plugs << timeUntil(Clock::now(), "USB Keyboard Device get", [&](const HotplugEvent& event) {
            return event.kind == HotplugEvent::Kind::Added && isProgrammingNode(event.node);
        });
    }
    ASSERT_NO_FATAL_FAILURE(takeUpTheKeyboard());
    std::printf("hotplug latency with %s, ms from the controller (from the event), %d rounds: "
                "unbound to \"USB Device detect...\" %s; bound to \"USB Keyboard Device get\" "
                "%s\n",
                events->description().c_str(), kRounds,
                unplugs.join(QStringLiteral(", ")).toUtf8().constData(),
                plugs.join(QStringLiteral(", ")).toUtf8().constData());
}

// padprog run by a user without access to the keypad's nodes, which the kernel makes root's
// alone (0600) where no udev rule applies: the keypad is not opened and the user is told why.
// Once the user may use the node, as the udev rule arranges for the user at the seat, the
// next search finds the keypad.
class RealKernelAsUser : public RealKernel {
protected:
    void SetUp() override {
        std::filesystem::path work = m_dir.path().toStdString();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work)) {
            ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNogroup), 0);
        }
        ASSERT_EQ(::chown(work.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::setegid(kNogroup), 0);
        ASSERT_EQ(::seteuid(kNobody), 0);
        RealKernel::SetUp();
    }
    void TearDown() override {
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
    }

    // What the udev rule's uaccess tag has done for the user at the seat: an access control
    // list entry giving the user read and write access; owner and mode stay. Needs root for a
    // moment.
    void giveTheUserTheNode(const QString& node) {
        ASSERT_EQ(::seteuid(0), 0);
        const std::vector<std::uint8_t> acl = ReadWriteAclFor(kNobody);
        const int changed = ::setxattr(node.toLocal8Bit().constData(), "system.posix_acl_access",
                                       acl.data(), acl.size(), 0);
        ASSERT_EQ(::seteuid(kNobody), 0);
        ASSERT_EQ(changed, 0) << std::strerror(errno);
    }

    RecordingErrorDisplay m_shown;
};

TEST_F(RealKernelAsUser, IsToldWhyTheKeypadCannotBeOpenedAndFindsItOnceAllowed) {
    const std::optional<QString> node = KeypadProgrammingNode(kSearchTime);
    ASSERT_TRUE(node) << "no hidraw node for the keypad's programming interface";
    ASSERT_EQ(QFileInfo(*node).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);

    ASSERT_TRUE(waitForStatus("USB Device detect...", kSearchTime)) << status().toStdString();
    ASSERT_EQ(m_shown.messages().size(), 1);
    const QString message = m_shown.messages().first();
    EXPECT_TRUE(message.contains(*node + ", but padprog may not open it")) << message.toStdString();
    EXPECT_TRUE(message.contains("permission denied")) << message.toStdString();
    EXPECT_TRUE(message.contains("70-padprog.rules")) << message.toStdString();

    // Program is refused, with the same reason: not "No keypad has been found".
    ClickControl(keypad(), "Key_10");
    ClickControl(editor(), "SpeedButton2");
    EXPECT_TRUE(editor().Visible());
    ASSERT_EQ(m_shown.messages().size(), 2);
    EXPECT_EQ(m_shown.messages()[1], message);
    ClickControl(editor(), "SpeedButton1");
    m_shown.clear();

    ASSERT_NO_FATAL_FAILURE(giveTheUserTheNode(*node));
    ASSERT_TRUE(waitForStatus("USB Keyboard Device get", kSearchAfterRefusalTime))
        << status().toStdString();
    EXPECT_TRUE(m_shown.messages().isEmpty()) << "told again";
}

// Where udev runs, the user's access to the keypad's programming node granted late: a rule of
// this test holds udev over that node for two seconds before it gives everyone access (as the
// uaccess builtin, also run after the rules, gives it to the user at the seat), while the
// keypad's keyboard node is done at once. padprog, run by the user and started with the keypad
// unplugged, meets the refusal in the search the keyboard node's event starts; it tells the
// user nothing and finds the keypad once udev is done with its node.
// Has the running udev daemon read its rules again. udevadm ignores such requests from a chroot,
// as the guest's tests run in one, unless told not to.
void ReloadUdevRules() {
    QProcess udevadm;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SYSTEMD_IGNORE_CHROOT", "1");
    udevadm.setProcessEnvironment(environment);
    udevadm.start("udevadm", {"control", "--reload"});
    ASSERT_TRUE(udevadm.waitForFinished());
    EXPECT_EQ(udevadm.exitCode(), 0) << udevadm.readAllStandardError().toStdString();
}

class RealKernelHotplugAsUser : public RealKernelAsUser {
protected:
    static constexpr auto kLateAccess = 2s;

    void SetUp() override {
        if (::access(kUdevControlSocket, F_OK) != 0) {
            GTEST_SKIP() << "no udev daemon runs";
        }
        m_udc = readFileBytes(GadgetUdcFile()).trimmed();
        ASSERT_FALSE(m_udc.isEmpty());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(m_lateAccessRule).path()));
        writeFileBytes(m_lateAccessRule,
                       QStringLiteral("SUBSYSTEM==\"hidraw\", ACTION==\"add\", "
                                      "ATTRS{bInterfaceNumber}==\"01\", "
                                      "RUN+=\"/bin/sh -c 'sleep %1; chmod 0666 $devnode'\"\n")
                           .arg(std::chrono::seconds(kLateAccess).count())
                           .toLatin1());
        ASSERT_NO_FATAL_FAILURE(ReloadUdevRules());
        writeFileBytes(GadgetUdcFile(), "\n");
        ASSERT_TRUE(WaitUntil([] { return !KeypadProgrammingNode(0ms); }, kReplugTime));
        RealKernelAsUser::SetUp();
    }
    void TearDown() override {
        RealKernelAsUser::TearDown();
        if (m_udc.isEmpty()) {
            return;
        }
        QFile::remove(m_lateAccessRule);
        ReloadUdevRules();
        if (readFileBytes(GadgetUdcFile()).trimmed().isEmpty()) {
            writeFileBytes(GadgetUdcFile(), m_udc + "\n");
        }
    }

    void plugIn() {
        ASSERT_EQ(::seteuid(0), 0);
        writeFileBytes(GadgetUdcFile(), m_udc + "\n");
        ASSERT_EQ(::seteuid(kNobody), 0);
    }

    const QString m_lateAccessRule =
        QStringLiteral("/run/udev/rules.d/60-padprog-late-access.rules");
    QByteArray m_udc;
};

TEST_F(RealKernelHotplugAsUser, AKeypadUdevGivesAccessToLateIsFoundWithoutAMessage) {
    ASSERT_TRUE(waitForStatus("USB Device detect...", kSearchTime)) << status().toStdString();
    ASSERT_NO_FATAL_FAILURE(plugIn());
    ASSERT_TRUE(waitForStatus("USB Keyboard Device get", kReplugTime + kLateAccess))
        << status().toStdString();
    EXPECT_TRUE(m_shown.messages().isEmpty()) << m_shown.messages().join('\n').toStdString();
}

// padprog-cli restores the macros stored in a working directory to the keypad: every report
// reaches the gadget, and the acknowledgements come back as input reports of the keypad's
// keyboard through its hidraw node.
TEST(RealKernelCli, RestoresEveryStoredMacroToTheKeypad) {
    const QString cli = qEnvironmentVariable("PADPROG_CLI");
    if (cli.isEmpty()) {
        GTEST_SKIP() << "padprog-cli is not built";
    }
    PreparedWorkDir dir;
    for (const auto& [slot, keyCode, keyNum, lineBuf] :
         {std::tuple{8, "Shift+A\r\nb\r\n", "2,04\r\n0,05\r\n", "7\r\n1\r\n"},
          std::tuple{41, "Esc\r\n", "0,41\r\n", "3\r\n"}}) {
        dir.writeSlot(slot, keyCode, keyNum, lineBuf);
    }
    const KeypadEvents keypad;
    QProcess run;
    run.start(cli, {"program", "--all", "--dir", dir.path()});
    ASSERT_TRUE(run.waitForStarted()) << run.errorString().toStdString();
    ASSERT_TRUE(run.waitForFinished(kCliMs)) << "padprog-cli did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString()
                                 << run.readAllStandardError().toStdString();

    EXPECT_EQ(keypad.exchange(), (std::vector<KeypadEvent>{
                                     {"report", "5508020400"
                                                "05FF" +
                                                    QString(50, u'0')},
                                     {"ack", "A"},
                                     {"report", QString(62, u'0') + "0A"}, // 2 + 4 + 0 + 5 + 0xFF
                                     {"record", "8 0204 0005"},
                                     {"ack", "B"},
                                     {"report", "55290029FF" + QString(54, u'0')},
                                     {"ack", "A"},
                                     {"report", QString(62, u'0') + "28"}, // 0 + 0x29 + 0xFF
                                     {"record", "41 0029"},
                                     {"ack", "B"}}));
}

// padprog-cli program --wait started while the keypad is unplugged, which is plugged in two
// seconds later: it waits, then programs the keypad.
TEST(RealKernelHotplugCli, WaitsForAKeypadPluggedInTwoSecondsAfterItStarts) {
    const QString cli = qEnvironmentVariable("PADPROG_CLI");
    if (cli.isEmpty()) {
        GTEST_SKIP() << "padprog-cli is not built";
    }
    PreparedWorkDir dir;
    dir.writeSlot(41, "Esc\r\n", "0,41\r\n", "3\r\n");
    const QByteArray udc = readFileBytes(GadgetUdcFile()).trimmed();
    ASSERT_FALSE(udc.isEmpty());
    writeFileBytes(GadgetUdcFile(), "\n");
    ASSERT_TRUE(WaitUntil([] { return !KeypadProgrammingNode(0ms); }, kReplugTime));
    const KeypadEvents keypad;
    QProcess run;
    run.start(cli, {"program", "41", "--wait", "--dir", dir.path()});
    ASSERT_TRUE(run.waitForStarted()) << run.errorString().toStdString();
    EXPECT_TRUE(HoldsFor([&] { return run.state() == QProcess::Running; }, 2s))
        << run.readAllStandardError().toStdString();
    writeFileBytes(GadgetUdcFile(), udc + "\n");
    ASSERT_TRUE(run.waitForFinished(kCliMs)) << "padprog-cli did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString()
                                 << run.readAllStandardError().toStdString();
    EXPECT_EQ(keypad.exchange(),
              (std::vector<KeypadEvent>{{"report", "55290029FF" + QString(54, u'0')},
                                        {"ack", "A"},
                                        {"report", QString(62, u'0') + "28"},
                                        {"record", "41 0029"},
                                        {"ack", "B"}}));
}

} // namespace
