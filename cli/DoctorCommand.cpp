// padprog-cli doctor: checks the set-up, one line per check.

#include "cli/Commands.h"

int RunDoctor(const CommandLine&, CliSystem&) {
    return kExitFailure;
}
