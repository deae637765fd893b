/*
 * Windows start-up hooks for the window program. The one argument accepted is --here, on its own,
 * which runs in the current directory untouched. Otherwise the user's working directory is
 * prepared from the installed key pictures and made current. Every problem met on the way is
 * gathered and shown together on the error display.
 */
#include "app/StartIn.h"

#include "keypad/WorkingDirectory.h"
#include "platform/ErrorDisplay.h"

#include <QDir>
#include <string_view>

namespace {

constexpr std::string_view kHere = "--here";

bool RunsHere(int argc, char** argv) {
    // --here counts only as the sole argument; "--here x" is left to UnexpectedArgument to reject.
    return argc == 2 && argv[1] == kHere;
}

} // namespace

const ProgramHelp kWindowProgramHelp{
    "padprog", "[--here | --help | --version]",
    "Programs keystroke macros into the USB HID numeric keypad. Click a key on the picture of\n"
    "the keypad, compose its macro (at most 30 keystrokes) on the on-screen keyboard and press\n"
    "Program: the macro is saved in the key's slot files and sent to the keypad.\n"
    "\n"
    "padprog prepares its working directory, %LOCALAPPDATA%\\padprog, at every start (missing\n"
    "slot files are made empty, existing ones are never touched; the key pictures are copied\n"
    "afresh) and runs there.\n"
    "\n"
    "Options:\n"
    "  --here       run in the current directory as it is, which must hold log\\ and BMP\\\n"
    "  --help       show this help and end\n"
    "  --version    show the version and end\n"};

std::optional<std::string> UnexpectedArgument(int argc, char** argv) {
    if (argc > 1 && !RunsHere(argc, argv)) {
        // The argument named is the first that is not a leading --here: for "--here -x" it is
        // argv[2] "-x", for "-x" or "-x --here" it is argv[1].
        return std::string("unknown option ") + argv[argc > 2 && argv[1] == kHere ? 2 : 1];
    }
    return std::nullopt;
}

bool EnterWorkingDirectory(int argc, char** argv) {
    if (RunsHere(argc, argv)) {
        return true;
    }
    const QString workDir = UserWorkingDirectory();
    QStringList problems = PrepareWorkingDirectory(workDir, InstalledPath(PADPROG_PICTURES));
    // The change of directory is tried only when preparation reported nothing, so a failed change
    // joins the same list and is shown the same way.
    if (problems.isEmpty() && !QDir::setCurrent(workDir)) {
        problems << QStringLiteral("Cannot change to the folder \"%1\"")
                        .arg(QDir::toNativeSeparators(workDir));
    }
    if (!problems.isEmpty()) {
        CurrentErrorDisplay().showError(
            QStringLiteral("padprog cannot start:\n\n%1").arg(problems.join(u'\n')));
        return false;
    }
    return true;
}
