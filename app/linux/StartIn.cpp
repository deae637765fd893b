/*
 * Linux start-up hooks for the window program. The only arguments it accepts are none, since main
 * answers --help and --version before these run. It leaves the directory as it is because the
 * padprog command has prepared it.
 */
#include "app/StartIn.h"

const ProgramHelp kWindowProgramHelp{
    "padprog", "[--help | --version]",
    "Shows padprog's keypad window in the current directory, which must hold the slot files\n"
    "(log/KeyCode<slot>.txt, log/KeyNum<slot>.txt, log/LineBuf<slot>.txt) and the key\n"
    "pictures (BMP/). It takes no other arguments. The padprog command users start prepares\n"
    "such a directory and runs this program in it.\n"
    "\n"
    "Environment:\n"
    "  HID_SYSROOT   search for the keypad below this directory instead of /\n"};

std::optional<std::string> UnexpectedArgument(int argc, char** argv) {
    if (argc > 1) {
        // Only the first extra argument is named: "padprog -x y" reports "-x".
        return std::string("takes no arguments, not ") + argv[1];
    }
    return std::nullopt;
}

// The padprog command has prepared the current directory.
bool EnterWorkingDirectory(int, char**) {
    return true;
}
