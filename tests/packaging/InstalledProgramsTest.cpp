// The installed programs run as separate processes, as a user or the desktop starts them.

#include "TestSupport.h"
#include "VirtualDisplay.h"
#include "Waiting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

// Readable failures (found by argument-dependent lookup, so not in the unnamed namespace).
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Joins the list with "|" inside brackets, so a failing record() comparison shows every line, and
// an empty list prints as [].
void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

namespace {

using namespace std::chrono_literals;

// Milliseconds each RunProgram waits for its process to end.
constexpr int kRunMs = 30000;
// How long the desktop test waits for padprog's window to appear.
constexpr auto kWindowDeadline = 10s;
// How long a message must stay for the user to read it, at the least.
constexpr auto kUserReadTime = 1s;
// The exit status every program must give for an option it does not know.
constexpr int kUsageErrorStatus = 2;
// The exit status when a program cannot start: no display, no X server for --simulate, no working
// folder, or no window program to run.
constexpr int kStartFailedStatus = 1;

// One run's exit code and both output streams, decoded with the local 8-bit codec.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// The environment of a program started outside any desktop: no display, no Qt platform.
QProcessEnvironment BareEnvironment() {
    // Starts from the runner's own environment, so variables such as PATH and HOME stay, then
    // removes the ones that name a display or a Qt platform, and HID_SYSROOT too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "HID_SYSROOT"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    return environment;
}

// Runs a program to its end and returns what it gave; a hang or a crash fails the test here, but
// the test still goes on with the exit code and the output QProcess holds.
Finished RunProgram(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment = BareEnvironment(),
                    const QString& workDir = QDir::tempPath()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    // waitForFinished also returns false when the program never started, so a wrong path fails
    // here with its name.
    EXPECT_TRUE(process.waitForFinished(kRunMs)) << program.toStdString();
    // After a crash the exit code means nothing, so this keeps a crash from passing as a status.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// label names the test instance, name is what the usage and version lines must show, path is the
// built program; the command and the window program both answer as "padprog".
struct InstalledProgram {
    const char* label; // the test's name
    const char* name;
    const char* path;
};

// Prints only the path, so a failure names the program that failed.
void PrintTo(const InstalledProgram& program, std::ostream* out) {
    *out << program.path;
}

const InstalledProgram kInstalledPrograms[] = {
    {"Command", "padprog", PADPROG_COMMAND},
    {"WindowProgram", "padprog", PADPROG_PROGRAM},
    {"Prepare", "padprog-prepare", PADPROG_PREPARE},
    {"KeypadSim", "padprog-keypad-sim", PADPROG_KEYPAD_SIM},
    {"Cli", "padprog-cli", PADPROG_CLI},
};

class EveryInstalledProgram : public ::testing::TestWithParam<InstalledProgram> {};

// --help exits 0 with the usage first and more lines after it; --version prints exactly "name
// (padprog) version"; an unknown option exits 2, with the usage on the error stream and nothing on
// standard output.
TEST_P(EveryInstalledProgram, AnswersHelpVersionAndUnknownOptions) {
    const InstalledProgram& program = GetParam();
    const QString usage = QStringLiteral("Usage: %1 ").arg(QLatin1String(program.name));

    const Finished help = RunProgram(program.path, {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(usage)) << help.out.toStdString();
    // More than two line breaks: a usage line alone would give one.
    EXPECT_GT(help.out.count(u'\n'), 2) << "more than a usage line";

    const Finished version = RunProgram(program.path, {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("%1 (padprog) %2\n")
                               .arg(QLatin1String(program.name), QLatin1String(PADPROG_VERSION)));

    const Finished unknown = RunProgram(program.path, {QStringLiteral("--no-such-option")});
    EXPECT_EQ(unknown.exitCode, kUsageErrorStatus);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.contains(usage)) << unknown.err.toStdString();
}

// Names each instance after its label, so the failing program shows in the test's name.
INSTANTIATE_TEST_SUITE_P(Programs, EveryInstalledProgram, ::testing::ValuesIn(kInstalledPrograms),
                         [](const auto& info) { return std::string(info.param.label); });

// An X display name that no server on this machine listens on.
QString UnusedXDisplay() {
    // Takes the first number from 500 up that has no X socket file; if X500 exists and X501 does
    // not, it returns ":501".
    for (int number = 500;; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
            return QStringLiteral(":%1").arg(number);
        }
    }
}

// A display that is named but cannot be opened ends like one that is not named: one line and
// exit status 1, not Qt's messages and an abort.
TEST(WindowProgram, EndsWithOneLineWhenNoDisplayOpens) {
    // An empty runtime folder, so a Wayland socket is looked for only there and none is found.
    QTemporaryDir runtimeDir;
    ASSERT_TRUE(runtimeDir.isValid());
    struct Case {
        const char* variable; // nullptr: none
        QString value;
    };
    // Nothing named; an X display with no server; a Wayland socket that does not exist; and the
    // xcb platform forced with no display set.
    const Case cases[] = {
        {nullptr, {}},
        {"DISPLAY", UnusedXDisplay()},
        {"WAYLAND_DISPLAY", QStringLiteral("padprog-no-such-display")},
        {"QT_QPA_PLATFORM", QStringLiteral("xcb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "nothing named");
        QProcessEnvironment environment = BareEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        if (c.variable != nullptr) {
            environment.insert(QString::fromLatin1(c.variable), c.value);
        }
        const Finished run = RunProgram(PADPROG_PROGRAM, {}, environment);
        EXPECT_EQ(run.exitCode, kStartFailedStatus);
        EXPECT_TRUE(
            run.err.startsWith(QStringLiteral("padprog: no display to show its windows on (")))
            << run.err.toStdString();
        // Exactly one line break: the one message, with no Qt warnings before or after it.
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    }
}

// The padprog command in an installation of its own: the command copied into bin/, stand-ins
// for the window program and the simulator that record how they were started, and the
// picture set.
class PadprogCommand : public ::testing::Test {
protected:
    // Builds an installation inside the temporary root: the real command in bin, a recording
    // script in each place the command starts a program from, the picture set linked into the data
    // folder, and a separate start folder. A failed ASSERT here ends the test.
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(path(PADPROG_BINDIR)));
        ASSERT_TRUE(QFile::copy(PADPROG_COMMAND, command()));
        installStandIn(program());
        installStandIn(path(PADPROG_BINDIR "/padprog-keypad-sim"));
        ASSERT_TRUE(QDir().mkpath(path(PADPROG_DATADIR)));
        ASSERT_TRUE(QFile::link(pictureSetDir(), path(PADPROG_DATADIR "/padprog")));
        ASSERT_TRUE(QDir().mkpath(startDir()));
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString command() const { return path(PADPROG_BINDIR "/padprog"); }
    // Where the command must find the window program: under libexec, in a padprog folder.
    QString program() const { return path(PADPROG_LIBEXECDIR "/padprog/padprog"); }
    QString dataHome() const { return path(QStringLiteral("data")); }
    // The working folder the command must make without --here: padprog under XDG_DATA_HOME.
    QString userWorkDir() const { return dataHome() + QStringLiteral("/padprog"); }
    // Differs from the user working folder, so the recorded folder shows which one the program ran
    // in.
    QString startDir() const { return path(QStringLiteral("elsewhere")); }

    // XDG_DATA_HOME inside the root keeps the runner's own data folder out of the tests;
    // PADPROG_TEST_RECORD is the file the recording scripts write.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = BareEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        environment.insert(QStringLiteral("PADPROG_TEST_RECORD"), path(QStringLiteral("record")));
        return environment;
    }

    Finished start(const QStringList& arguments) const {
        return RunProgram(command(), arguments, environment(), startDir());
    }

    // What the stand-in wrote: its path, its working directory, QT_QPA_PLATFORM, its arguments.
    QStringList record() const {
        // No record file means the command started nothing.
        QFile file(path(QStringLiteral("record")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split(u'\n');
        // The script ends every line with a line break, so the split leaves one empty part at the
        // end: four lines give five parts.
        lines.removeLast(); // after the last line break
        return lines;
    }

    // The script records pwd -P, which resolves symbolic links, so expected folders are resolved
    // the same way before comparing.
    static QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

private:
    // The script writes four lines: how it was called, its resolved working folder,
    // QT_QPA_PLATFORM, and all arguments joined by spaces, which gives an empty line when there
    // are none.
    static void installStandIn(const QString& file) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        writeFileBytes(file, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$(pwd -P)\" "
                             "\"platform=$QT_QPA_PLATFORM\" \"$*\" > \"$PADPROG_TEST_RECORD\"\n");
        ASSERT_TRUE(QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner));
    }

    QTemporaryDir m_root;
};

// With no options the command fills the user working folder with slot files and pictures, leaves
// an existing slot file alone, and starts the program there.
TEST_F(PadprogCommand, PreparesTheUserWorkingDirectoryAndStartsTheProgramThere) {
    writeFileBytes(userWorkDir() + QStringLiteral("/log/KeyCode8.txt"), "Shift+A\r\n");

    const Finished run = start({});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // "platform=": QT_QPA_PLATFORM is unset in the bare environment and the command sets none; "":
    // no arguments.
    EXPECT_EQ(record(), QStringList({program(), canonical(userWorkDir()), "platform=", ""}));
    for (const char* file :
         {"log/KeyCode0.txt", "log/KeyNum43.txt", "log/LineBuf27.txt", "BMP/1.bmp", "BMP/2.bmp"}) {
        EXPECT_TRUE(QFileInfo::exists(userWorkDir() + u'/' + QLatin1String(file))) << file;
    }
    // The file written before the run keeps its bytes: preparing does not overwrite a slot.
    EXPECT_EQ(readFileBytes(userWorkDir() + QStringLiteral("/log/KeyCode8.txt")), "Shift+A\r\n");
}

// --here runs the program in the start folder and prepares nothing: neither the user working
// folder nor a log folder in the start folder appears.
TEST_F(PadprogCommand, RunsInTheCurrentDirectoryWithHere) {
    const Finished run = start({QStringLiteral("--here")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(record(), QStringList({program(), canonical(startDir()), "platform=", ""}));
    EXPECT_FALSE(QFileInfo::exists(userWorkDir()));
    EXPECT_FALSE(QFileInfo::exists(startDir() + QStringLiteral("/log")));
}

// --simulate --no-ack runs the simulator script instead, passing --no-ack, then "--" and the
// window program's path, in the user working folder with QT_QPA_PLATFORM=xcb.
TEST_F(PadprogCommand, StartsTheProgramUnderTheSimulatorAsAnXClient) {
    VirtualDisplay display;
    // Skipped, not failed, where no virtual X server can be started.
    if (const std::optional<QString> whyNot = display.start()) {
        GTEST_SKIP() << "no virtual X server: " << whyNot->toStdString();
    }
    QProcessEnvironment withX = environment();
    withX.insert(QStringLiteral("DISPLAY"), display.name());
    // On a Wayland desktop too: the simulated keypad types through X, so padprog is an X client.
    withX.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));

    const Finished run = RunProgram(
        command(), {QStringLiteral("--simulate"), QStringLiteral("--no-ack")}, withX, startDir());

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(record(),
              QStringList({path(PADPROG_BINDIR "/padprog-keypad-sim"), canonical(userWorkDir()),
                           "platform=xcb", "--no-ack -- " + program()}));
}

// Without an X server the simulated keypad cannot type: one line says so, and nothing starts.
TEST_F(PadprogCommand, SimulateWithoutAnXServerSaysSoInOneLine) {
    // Two cases: DISPLAY unset, and DISPLAY naming a display no server listens on.
    for (const QString& display : {QString(), UnusedXDisplay()}) {
        SCOPED_TRACE(display.toStdString());
        QProcessEnvironment withoutX = environment();
        if (!display.isEmpty()) {
            withoutX.insert(QStringLiteral("DISPLAY"), display);
        }
        const Finished run =
            RunProgram(command(), {QStringLiteral("--simulate")}, withoutX, startDir());
        EXPECT_EQ(run.exitCode, kStartFailedStatus);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("padprog: --simulate needs an X server")))
            << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        // Neither recording script ran.
        EXPECT_TRUE(record().isEmpty());
    }
}

// First XDG_DATA_HOME is a regular file, so the working folder cannot be made; then the window
// program is removed, so the folders are ready and only the start itself fails.
TEST_F(PadprogCommand, ReportsWhatKeepsItFromStarting) {
    const QString notAFolder = path(QStringLiteral("not-a-folder"));
    writeFileBytes(notAFolder, "");
    QProcessEnvironment unwritable = environment();
    unwritable.insert(QStringLiteral("XDG_DATA_HOME"), notAFolder);

    const Finished unprepared = RunProgram(command(), {}, unwritable, startDir());
    EXPECT_EQ(unprepared.exitCode, kStartFailedStatus);
    EXPECT_TRUE(unprepared.err.startsWith(QStringLiteral("padprog: Cannot create the folder \"") +
                                          notAFolder))
        << unprepared.err.toStdString();

    ASSERT_TRUE(QFile::remove(program()));
    const Finished missing = start({});
    EXPECT_EQ(missing.exitCode, kStartFailedStatus);
    EXPECT_EQ(
        missing.err,
        QStringLiteral("padprog: Cannot start \"%1\": No such file or directory\n").arg(program()));
    // The command reports the missing program without starting anything else.
    EXPECT_TRUE(record().isEmpty());
}

// Started from the desktop's menu there is no terminal: the problem shows in a window.
TEST_F(PadprogCommand, ShowsWhatKeepsItFromStartingInAWindowOnADesktop) {
    // With a display but an unusable data folder, the command must show its problem in a window
    // instead of only on the error stream.
    VirtualDisplay display;
    if (const std::optional<QString> whyNot = display.start()) {
        GTEST_SKIP() << "no virtual X server: " << whyNot->toStdString();
    }
    XDriver x(display.name());
    ASSERT_TRUE(x.connected());
    QTemporaryDir runtimeDir;
    QProcessEnvironment desktop = environment();
    desktop.insert(QStringLiteral("DISPLAY"), display.name());
    desktop.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    desktop.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("not-a-folder")));
    writeFileBytes(path(QStringLiteral("not-a-folder")), "");
    QProcess launcher;
    launcher.setProcessEnvironment(desktop);
    launcher.start(command(), {});
    ASSERT_TRUE(launcher.waitForStarted());

    // Finds padprog's window by its window class, in any case.
    const auto isOurs = [](const ScreenWindow& window) {
        return QString::fromStdString(window.windowClass).compare("padprog", Qt::CaseInsensitive) ==
               0;
    };
    EXPECT_TRUE(WaitUntil([&] { return x.findWindow(isOurs).has_value(); }, kWindowDeadline))
        << "no window showed the problem";
    // waitForFinished(0) makes QProcess notice a process that has already ended, so state() is
    // current.
    const auto running = [&] {
        launcher.waitForFinished(0); // takes note of an end
        return launcher.state() == QProcess::Running;
    };
    // The process must keep running for kUserReadTime after the window shows: the window waits for
    // the user instead of closing.
    EXPECT_TRUE(HoldsFor(running, kUserReadTime)) << "the window does not wait for the user";
    // The window waits, so the test ends the process itself; the error line is still read
    // afterwards.
    launcher.kill();
    launcher.waitForFinished();
    EXPECT_TRUE(QString::fromLocal8Bit(launcher.readAllStandardError())
                    .contains(QStringLiteral("padprog: Cannot create the folder")));
}

} // namespace
