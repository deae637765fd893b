// A process that saves a key as the window program does, and is killed part-way, for the
// crash tests. Started in a prepared working directory with the number of the file step at
// which it dies (SIGKILL, as kill -9, a crash or a power cut end a process: nothing more is
// written, no destructor runs):
//   padprog_save_crash_child STEP
// It starts padprog's windows (offscreen) with a fixture keypad, opens Key_10 (slot 41), types
// Q and presses Program. Just before the save's step STEP (counted from 1) it writes
// "killed before step STEP: <step>" and kills itself. A save with fewer steps completes: it
// writes "saved in N steps", lets the transfer write its first report and is killed then, in
// the middle of the transfer.

#include "app/Program.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileReplace.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "ControlLookup.h"

#include <QApplication>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: padprog_save_crash_child STEP\n");
        return 2;
    }
    const int killStep = std::stoi(argv[1]);
    QApplication application(argc, argv);
    ExitingErrorDisplay errors;
    SetErrorDisplay(&errors);
    QTemporaryDir devices;
    HidFixtureTree tree(devices.path().toStdString());
    tree.add(0);
    PosixDeviceIo io;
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

    int step = 0;
    SetFileStepHook([&](std::string_view name) {
        if (++step == killStep) {
            killed("killed before step " + std::to_string(step) + ": " + std::string(name));
        }
    });
    editor.SpeedButton2Click(nullptr);
    SetFileStepHook({});
    std::printf("saved in %d steps\n", step);
    QApplication::processEvents();
    keypad.Timer1Timer(nullptr);
    killed("killed in the transfer");
}
