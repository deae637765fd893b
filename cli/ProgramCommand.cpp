// padprog-cli program: sends stored macros to the keypad.

#include "cli/Commands.h"

int RunProgram(const CommandLine&, CliSystem&) {
    return kExitFailure;
}
