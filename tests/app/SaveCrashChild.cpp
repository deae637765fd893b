// A process that saves slots as padprog or padprog-cli does, and is killed part-way, for the
// crash tests. Started in a prepared working directory with what it saves and the number of
// the file step at which it dies (SIGKILL, as kill -9, a crash or a power cut end a process:
// nothing more is written, no destructor runs):
//   padprog_save_crash_child window STEP
//   padprog_save_crash_child import DOCUMENT STEP
// window starts padprog's windows (offscreen) with a fixture keypad, opens Key_10 (slot 41),
// types Q and presses Program. import runs padprog-cli import DOCUMENT in the working
// directory. Just before the save's step STEP (counted from 1) it writes
// "killed before step STEP: <step>" and kills itself. A save with fewer steps completes: it
// writes "saved in N steps"; window then lets the transfer write its first report and is
// killed in the middle of the transfer, import ends with padprog-cli's exit status.
//   padprog_save_crash_child import DOCUMENT STEP pause
// pauses instead of dying: it writes "paused before step STEP: <step>" and goes on once a line
// (or the end) comes on its standard input, holding meanwhile what the import holds.

#include "app/Program.h"
#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileReplace.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "ControlLookup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr int kTicksToFirstSearch = 3;
constexpr int kErrorShownExitStatus = 3;

[[noreturn]] void killed(const std::string& why) {
    std::printf("%s\n", why.c_str());
    std::fflush(stdout);
    std::raise(SIGKILL);
    std::abort();
}

// An error the program would show ends the run instead: no dialog may wait for a click.
class ExitingErrorDisplay final : public ErrorDisplay {
public:
    void showError(const QString& message) override {
        std::fprintf(stderr, "error shown: %s\n", message.toLocal8Bit().constData());
        std::exit(kErrorShownExitStatus);
    }
};

enum class AtStep { Kill, Pause };

// Waits for a line, or the end, on the standard input.
void waitForGoOn() {
    for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
    }
}

// Kills the process, or pauses it, just before file step `stopStep` of `save`; returns the
// number of steps a save that completed took.
int saveStoppedAt(int stopStep, AtStep action, const std::function<void()>& save) {
    int step = 0;
    SetFileStepHook([&](std::string_view name) {
        if (++step != stopStep) {
            return;
        }
        const std::string where = " before step " + std::to_string(step) + ": " + std::string(name);
        if (action == AtStep::Kill) {
            killed("killed" + where);
        }
        std::printf("paused%s\n", where.c_str());
        std::fflush(stdout);
        waitForGoOn();
    });
    save();
    SetFileStepHook({});
    return step;
}

int saveFromTheWindows(int killStep) {
    ExitingErrorDisplay errors;
    SetErrorDisplay(&errors);
    QTemporaryDir devices;
    HidFixtureTree tree(devices.path().toStdString());
    tree.add(0);
    SystemDeviceIo io;
    Program program(tree.roots(), io);
    if (!program.start()) {
        return 1;
    }
    TForm1& keypad = program.keypadWindow();
    keypad.Timer1.SetEnabled(false);
    keypad.Show();
    for (int i = 0; i < kTicksToFirstSearch; ++i) {
        keypad.Timer1Timer(nullptr);
    }
    ClickControl(keypad, "Key_10");
    TForm2& editor = program.editorWindow();
    ClickControl(editor, "KeyQ");

    const int steps =
        saveStoppedAt(killStep, AtStep::Kill, [&] { editor.SpeedButton2Click(nullptr); });
    std::printf("saved in %d steps\n", steps);
    QApplication::processEvents();
    keypad.Timer1Timer(nullptr);
    killed("killed in the transfer");
}

int import(const QString& document, int stopStep, AtStep action) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliSystem system;
    system.defaultWorkDir = QDir::currentPath();
    system.out = &out;
    system.err = &err;
    int status = kExitFailure;
    const int steps = saveStoppedAt(stopStep, action, [&] {
        status = RunCli({QStringLiteral("import"), document}, system);
    });
    out.flush();
    err.flush();
    if (status == kExitOk) {
        std::printf("saved in %d steps\n", steps);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == "window") {
        return saveFromTheWindows(arguments[2].toInt());
    }
    if (arguments.size() == 4 && arguments[1] == "import") {
        return import(arguments[2], arguments[3].toInt(), AtStep::Kill);
    }
    if (arguments.size() == 5 && arguments[1] == "import" && arguments[4] == "pause") {
        return import(arguments[2], arguments[3].toInt(), AtStep::Pause);
    }
    std::fprintf(stderr, "usage: padprog_save_crash_child window STEP\n"
                         "       padprog_save_crash_child import DOCUMENT STEP [pause]\n");
    return 2;
}
