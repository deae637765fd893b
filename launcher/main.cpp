// padprog: the command users start. It prepares the user's working directory for padprog (the
// slot files and the key pictures, see PrepareWorkingDirectory) and starts the window program
// there; with --here it starts the window program in the current directory as it is. Problems
// on the way are shown on standard error and, on a desktop, in a window, so that a start from
// the menu does not fail silently.
//
// Where the window program, the simulated keypad and the picture set lie is fixed at build
// time: relative to this program's own folder in an installation (which can then be moved),
// absolute in the build tree.

#include "keypad/WorkingDirectory.h"
#include "launcher/Exec.h"
#include "platform/CommandLine.h"
#include "platform/DisplayProbe.h"
#include "platform/ErrorDisplay.h"
#include "platform/TApplication.h"

#include <QDir>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kStartFailedExitStatus = 1;

constexpr ProgramHelp kHelp{
    "padprog", "[--here] [--simulate [simulator option...]]",
    "Programs keystroke macros into the USB HID numeric keypad. Click a key on the picture of\n"
    "the keypad, compose its macro (at most 30 keystrokes) on the on-screen keyboard and press\n"
    "Program: the macro is saved in the key's slot files and sent to the keypad.\n"
    "\n"
    "padprog prepares its working directory, ${XDG_DATA_HOME:-~/.local/share}/padprog, at every\n"
    "start (missing slot files are made empty, existing ones are never touched; the key\n"
    "pictures are copied afresh) and runs there.\n"
    "\n"
    "Options:\n"
    "  --here       run in the current directory as it is, which must hold log/ and BMP/\n"
    "  --simulate   use the simulated keypad instead of a real one; the options after it go\n"
    "               to the simulator (see padprog-keypad-sim --help). The simulated keypad\n"
    "               types through X, so padprog then runs as an X client, on a Wayland\n"
    "               desktop under Xwayland; it needs an X server (DISPLAY)\n"
    "  --help       show this help and end\n"
    "  --version    show the version and end\n"
    "\n"
    "Files:\n"
    "  log/         in the working directory: the slot files KeyCode<slot>.txt,\n"
    "               KeyNum<slot>.txt and LineBuf<slot>.txt, the only copy of every macro\n"
    "               programmed; back them up\n"
    "  BMP/         in the working directory: the key pictures\n"
    "  70-padprog.rules  the udev rule that gives the user at the seat access to the keypad\n"
    "\n"
    "Environment:\n"
    "  HID_SYSROOT  search for the keypad below this directory instead of /\n"};

struct LaunchRequest {
    const char* unknown = nullptr; // the first argument that is not an option of ours
    bool here = false;
    bool simulate = false;
    std::vector<std::string> simulatorArguments;
};

LaunchRequest ParseArguments(int argc, char** argv) {
    LaunchRequest request;
    int next = 1;
    if (next < argc && std::string_view(argv[next]) == "--here") {
        request.here = true;
        ++next;
    }
    if (next < argc && std::string_view(argv[next]) == "--simulate") {
        request.simulate = true;
        request.simulatorArguments.assign(argv + next + 1, argv + argc);
        next = argc;
    }
    if (next < argc) {
        request.unknown = argv[next];
    }
    return request;
}

// Standard error always; a window too when a display can be reached.
int ReportStartFailure(const QStringList& problems, int argc, char** argv) {
    for (const QString& problem : problems) {
        std::fprintf(stderr, "padprog: %s\n", problem.toLocal8Bit().constData());
    }
    if (ProbeDisplay(qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"),
                     qEnvironmentVariable("XDG_RUNTIME_DIR"))
            .reachable) {
        if (const std::unique_ptr<TApplication> application = TApplication::Open(argc, argv)) {
            CurrentErrorDisplay().showError(
                QStringLiteral("padprog cannot start:\n\n%1").arg(problems.join(u'\n')));
        }
    }
    return kStartFailedExitStatus;
}

// Why the X server that the simulated keypad types through cannot be reached; nullopt when it
// can.
std::optional<QString> WhyNoXServer() {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("DISPLAY is not set");
    }
    const DisplayStatus x = ProbeDisplay({}, display, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    return x.reachable ? std::nullopt : std::optional(x.detail);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kHelp)) {
        return *answered;
    }
    const LaunchRequest request = ParseArguments(argc, argv);
    if (request.unknown != nullptr) {
        return UsageError(kHelp, std::string("unknown option ") + request.unknown);
    }
    if (request.simulate) {
        if (const std::optional<QString> why = WhyNoXServer()) {
            return ReportStartFailure(
                {QStringLiteral("--simulate needs an X server, since the simulated keypad types "
                                "through X (on a Wayland desktop that is Xwayland), and there is "
                                "none: %1")
                     .arg(*why)},
                argc, argv);
        }
    }
    const QString program = InstalledPath(PADPROG_LAUNCH_PROGRAM);
    if (!request.here) {
        const QString workDir = UserWorkingDirectory();
        QStringList problems =
            PrepareWorkingDirectory(workDir, InstalledPath(PADPROG_LAUNCH_PICTURES));
        if (problems.isEmpty() && !QDir::setCurrent(workDir)) {
            problems << QStringLiteral("Cannot change to the folder \"%1\"").arg(workDir);
        }
        if (!problems.isEmpty()) {
            return ReportStartFailure(problems, argc, argv);
        }
    }
    if (!request.simulate) {
        return ReportStartFailure({Exec(program, {})}, argc, argv);
    }
    // The simulated keypad acknowledges by typing on the X display, so padprog must be an X
    // client there too, also under Wayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::vector<std::string> simulatorArguments = request.simulatorArguments;
    simulatorArguments.push_back("--");
    simulatorArguments.push_back(QFile::encodeName(program).toStdString());
    return ReportStartFailure({Exec(InstalledPath(PADPROG_LAUNCH_SIMULATOR), simulatorArguments)},
                              argc, argv);
}
