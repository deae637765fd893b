#pragma once

// Where the window program runs: the working directory that holds the slot files (log/) and
// the key pictures (BMP/). On Linux the padprog command prepares it and starts the window
// program there, which takes no arguments. Windows has no such command: the window program
// prepares the user's working directory itself (UserWorkingDirectory(), %LOCALAPPDATA%\padprog)
// at every start and runs there, or with --here runs in the current directory as it is.

#include "platform/CommandLine.h"

#include <optional>
#include <string>

// The window program's --help.
extern const ProgramHelp kWindowProgramHelp;

// Why the arguments are not the window program's (for UsageError); nullopt when they are.
std::optional<std::string> UnexpectedArgument(int argc, char** argv);

// Makes the working directory the arguments ask for the current one, preparing it where the
// system's window program does; with the application open, so that a problem is shown on the
// error display. False when it could not.
bool EnterWorkingDirectory(int argc, char** argv);
