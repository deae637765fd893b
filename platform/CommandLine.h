#pragma once

// The options every padprog program answers alike: --help, --version and the usage error.

#include <QString>
#include <optional>
#include <string_view>

// What a program says about itself.
struct ProgramHelp {
    std::string_view name;  // the command, "padprog-keypad-sim"
    std::string_view usage; // the synopsis after the name, one line
    std::string_view text;  // --help's text after the usage line; ends with a newline
};

// Exit status of a run started with arguments the program does not take.
inline constexpr int kUsageErrorExitStatus = 2;

// When the only argument is --help (prints the usage line and `help.text` on standard output)
// or --version (prints the name and padprog's version), returns the exit status to end with;
// nullopt for any other arguments.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramHelp& help);

// Prints `problem`, the usage line and a pointer to --help on standard error and returns
// kUsageErrorExitStatus.
int UsageError(const ProgramHelp& help, std::string_view problem);

// A path fixed at build time, resolved against this program's own folder when it is relative:
// an installed program finds its companions relative to itself, so that the installed tree can
// be moved; a program in the build tree is given absolute paths.
QString InstalledPath(const char* path);
