#pragma once

// The command line of padprog-cli: a command (list, program, doctor, export, import) and its
// options, or a request for help or the version, of the tool or of one command.

#include "platform/CommandLine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// How long program --wait waits for the keypad without a number of seconds.
inline constexpr std::chrono::seconds kDefaultKeypadWait{30};

// Exit statuses of padprog-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;                   // a failure of no kind below
inline constexpr int kExitUsage = kUsageErrorExitStatus; // the command line is wrong
inline constexpr int kExitNoKeypad = 3;          // no keypad (or its keyboard interface) found
inline constexpr int kExitNoPermission = 4;      // the keypad's nodes may not be opened
inline constexpr int kExitNoAcknowledgement = 5; // a slot was not acknowledged
inline constexpr int kExitBadSlotFiles = 6;      // slot files missing, unreadable or with problems
inline constexpr int kExitBadDocument = 7;       // import: the document is refused

enum class CliCommand { None, List, Program, Doctor, Export, Import };

struct CommandLine {
    CliCommand command = CliCommand::None;
    bool help = false; // of the command, or of the tool when there is none
    bool version = false;
    QString dir;            // --dir; empty: the default working directory
    QList<int> slotNumbers; // program, export: the slots named, in order, each once
    bool all = false;       // program --all
    bool includeEmpty = false;
    bool keepGoing = false;
    // program --wait[=SECONDS]: how long to wait for the keypad to be plugged in first.
    std::optional<std::chrono::seconds> wait;
    bool unconfirmed = false; // program --unconfirmed
    QString output;           // export -o: the file to write; empty: standard output
    QString file;             // import: the document to read
    bool dryRun = false;
    bool program = false; // import --program
};

struct ParsedCommandLine {
    std::optional<CommandLine> line;
    QString error;                         // why the command line is wrong, when `line` is empty
    CliCommand command = CliCommand::None; // the command the error belongs to, if known
};

// Parses the arguments after the program name. Slots must be slots a key uses.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// "\"5\" is not a slot; the keys use slots 0, 1, ...": why `text` names no slot a key uses.
QString NotASlotText(const QString& text);

// The help text of the tool (CliCommand::None) or of one command.
QString HelpText(CliCommand command);

// The usage lines at the head of the help text, each ending with a newline.
QString UsageText(CliCommand command);

// "padprog-cli (padprog) <version>".
QString VersionText();

// "padprog-cli" or "padprog-cli program": how messages about the command begin.
QString CommandName(CliCommand command);
