/*
 * Turns padprog-cli's arguments into a CommandLine and holds the help and usage texts of the tool
 * and of each command. ParseCommandLine first looks the first argument up as a command name in
 * kCommands. It then walks the remaining arguments once, trying in turn: help and version, the
 * value options of kValueOptions, the flags of kCommandFlags, --wait, unknown options, the import
 * file and slot numbers. After the walk it checks the combinations a command needs. A wrong
 * command line comes back as a ParsedCommandLine with no line, an error text and the command it
 * belongs to. HelpText, UsageText and CommandName read the same kCommands rows, so each command
 * needs one row there with its help text.
 */
#include "cli/CommandLine.h"

#include "keypad/WorkingDirectory.h"
#include "platform/Version.h"

#include <algorithm>
#include <array>

namespace {

// The tool's name, which begins both VersionText and every CommandName.
constexpr const char* kToolName = "padprog-cli";

// The help text of the tool itself. UsageText keeps the leading lines that begin with "Usage: " or
// with seven spaces, so usage lines must come first and their continuations must be indented by at
// least seven spaces.
constexpr const char* kToolHelp =
    "Usage: padprog-cli COMMAND [option...]\n"
    "       padprog-cli [COMMAND] --help | --version\n"
    "Lists, restores and diagnoses the macros of padprog's keypad from the command line.\n"
    "\n"
    "commands:\n"
    "  list      show every slot of the working directory and its macro\n"
    "  program   send the stored macros of slots to the keypad; with --wait[=SECONDS], first\n"
    "            wait for the keypad to be plugged in (30 s unless SECONDS)\n"
    "  doctor    check the set-up and say what to do\n"
    "  export    write the macros as one YAML document, to keep, share or edit\n"
    "  import    write the slots of such a document into the working directory\n"
    "\n"
    "The working directory is $XDG_DATA_HOME/padprog (default ~/.local/share/padprog), the\n"
    "one the padprog command prepares; --dir DIR names another. HID_SYSROOT moves the search\n"
    "for the keypad below another directory, as it does for padprog.\n"
    "\n"
    "Every command that reads slots first completes a save of slots that was cut short (a\n"
    "program killed part-way), or removes what it left; program records which slots the keypad\n"
    "acknowledged (unconfirmed-slots.txt in the working directory). Only import writes slot\n"
    "files.\n"
    "\n"
    "exit status:\n"
    "  0  success\n"
    "  1  another failure\n"
    "  2  wrong command line\n"
    "  3  no keypad found (with program --wait: none plugged in in time)\n"
    "  4  no permission to open the keypad\n"
    "  5  the keypad did not acknowledge a slot\n"
    "  6  slot files missing, unreadable or with problems\n"
    "  7  import: the document is refused (nothing is written)\n"
    "\n"
    "export and import keep a keypad's macros in one readable file: each slot's text lines,\n"
    "its strokes by name (LShift+A, RCtrl+KP7, LWin, NumLock+KP1) and its files' encoding,\n"
    "so that import writes back the very bytes export read. A slot may give its strokes\n"
    "alone; its text is then what the editor shows for them. 'padprog-cli export --help' and\n"
    "'padprog-cli import --help' tell more; docs/formats.md gives the whole form.\n";

constexpr const char* kListHelp =
    "Usage: padprog-cli list [--dir DIR]\n"
    "Shows every slot of the working directory: its key (mode and key name), its stroke\n"
    "count, the macro's text and its strokes by name, as export writes them, each with its\n"
    "modifier byte and HID usage in hexadecimal. Slots whose files cannot be read, disagree\n"
    "or hold what the keypad cannot take are flagged with the reason.\n"
    "  --dir DIR   the working directory (default: the one padprog prepares)\n"
    "Exit status 0, or 6 when a slot is flagged.\n";

// The three usage forms are the three ways CheckProgramRequest accepts to choose slots. The
// continuation "[--dir DIR]" line starts with spaces, so UsageText keeps it as part of the usage.
constexpr const char* kProgramHelp =
    "Usage: padprog-cli program SLOT... [--wait[=SECONDS]] [--keep-going] [--dir DIR]\n"
    "       padprog-cli program --all [--include-empty] [--wait[=SECONDS]] [--keep-going]\n"
    "                               [--dir DIR]\n"
    "       padprog-cli program --unconfirmed [--wait[=SECONDS]] [--keep-going] [--dir DIR]\n"
    "Sends the stored macros of the named slots, or of every slot that holds one, to the\n"
    "keypad, as padprog's program button does, and waits for the keypad's acknowledgements\n"
    "(A, then B, within about 3 s), read from its keyboard interface. Slot files are only read;\n"
    "a slot the keypad acknowledges is no longer counted as not on the keypad yet.\n"
    "  --all            every slot that holds a macro\n"
    "  --include-empty  with --all: the empty slots too, which clears their keys\n"
    "  --unconfirmed    the slots saved but not on the keypad yet (padprog-cli list marks them)\n"
    "  --wait[=SECONDS] wait for the keypad to be plugged in first, up to SECONDS (default\n"
    "                   30); without the keypad by then, exit status 3\n"
    "  --keep-going     go on after a slot that fails (default: stop at the first), and send\n"
    "                   the others when a slot cannot be read or sent (default: send nothing)\n"
    "  --dir DIR        the working directory (default: the one padprog prepares)\n"
    "One line per slot, a summary at the end. Exit status 0 only if every slot was\n"
    "acknowledged; 3 no keypad, 4 no permission, 5 no acknowledgement, 6 bad slot files.\n";

constexpr const char* kDoctorHelp =
    "Usage: padprog-cli doctor [--dir DIR]\n"
    "Checks, one line each, what programming the keypad needs and says what to do: the\n"
    "keypad's interfaces, whether you may open their nodes (and why not), its keyboard\n"
    "interface, the working directory and its slot files, the display, and whether padprog\n"
    "learns of the keypad being plugged in and pulled out at once (hotplug events).\n"
    "  --dir DIR   the working directory (default: the one padprog prepares)\n"
    "\n"
    "exit status (of the first problem):\n"
    "  0  the keypad can be programmed\n"
    "  1  another failure (a keypad node does not open: another program holds it, ...)\n"
    "  2  wrong command line\n"
    "  3  no keypad found, or it has no keyboard interface\n"
    "  4  no permission to open the keypad's nodes\n"
    "  6  slot files missing or unreadable\n";

// SLOT is optional here: ParseCommandLine accepts slot numbers after export but, unlike program,
// requires none.
constexpr const char* kExportHelp =
    "Usage: padprog-cli export [SLOT...] [-o FILE] [--dir DIR]\n"
    "Writes the macros of the working directory as one YAML document, on standard output or\n"
    "to FILE: every slot whose files hold anything, or the named slots. Each slot gives its\n"
    "text lines, its strokes by name and its files' encoding, so that import writes the same\n"
    "bytes again; a text line that is not text in its file's encoding here is kept as its\n"
    "bytes. A slot whose files disagree is written as padprog opens it, with a warning naming\n"
    "the file.\n"
    "  -o, --output FILE  write the document to FILE, replacing it whole\n"
    "  --dir DIR          the working directory (default: the one padprog prepares)\n"
    "Exit status 0; 6 when a slot's files cannot be read or hold strokes the keypad cannot\n"
    "take (nothing is written then), or when the document would not give every file back byte\n"
    "for byte (it is written all the same).\n";

// ParseCommandLine refuses --dry-run together with --program, and a second file argument.
constexpr const char* kImportHelp =
    "Usage: padprog-cli import FILE [--dry-run] [--program] [--dir DIR]\n"
    "Writes the slots that FILE (- for standard input) names, from a document of export or one\n"
    "written by hand; the other slots stay as they are. The whole document is checked first: a\n"
    "problem is named with its line and column, and nothing is written. A working directory\n"
    "without log/ is prepared as padprog prepares it. Each slot's files are saved as one unit,\n"
    "as padprog's program button saves them.\n"
    "  --dry-run   only show, slot by slot, what would change\n"
    "  --program   then send the imported slots to the keypad, as program does\n"
    "  --dir DIR   the working directory (default: the one padprog prepares)\n"
    "Exit status 0; 7 the document is refused; 1 a slot could not be written (the message\n"
    "says which were); with --program, that of program.\n";

// One command: the word that names it on the command line and its help text. The name is nullptr
// only for the None row, which stands for the tool itself.
struct CommandRow {
    CliCommand command;
    const char* name;
    const char* help;
};

// RowOf dereferences its search result without comparing it with end(), so every CliCommand
// enumerator needs a row here. The order of the rows does not matter to the parser, which matches
// by name.
constexpr std::array kCommands{
    CommandRow{CliCommand::None, nullptr, kToolHelp},
    CommandRow{CliCommand::List, "list", kListHelp},
    CommandRow{CliCommand::Program, "program", kProgramHelp},
    CommandRow{CliCommand::Doctor, "doctor", kDoctorHelp},
    CommandRow{CliCommand::Export, "export", kExportHelp},
    CommandRow{CliCommand::Import, "import", kImportHelp},
};

// The row of `command`, found by enumerator; HelpText and CommandName both go through it.
const CommandRow& RowOf(CliCommand command) {
    return *std::find_if(kCommands.begin(), kCommands.end(),
                         [command](const CommandRow& row) { return row.command == command; });
}

// A failed parse: `line` stays empty and `command` says whose usage the caller should show with
// the error.
ParsedCommandLine Wrong(CliCommand command, const QString& error) {
    return ParsedCommandLine{std::nullopt, error, command};
}

// A flag of one command, and the member it sets.
struct CommandFlag {
    CliCommand command;
    const char* name;
    // A pointer to member, so ParseCommandLine can set any of these flags with line.*member = true
    // from one table.
    bool CommandLine::*member;
};

// A flag is matched only when its row's command equals the parsed command. For example, "import x
// --all" finds no row and ends as unknown option "--all".
constexpr std::array kCommandFlags{
    CommandFlag{CliCommand::Program, "--all", &CommandLine::all},
    CommandFlag{CliCommand::Program, "--include-empty", &CommandLine::includeEmpty},
    CommandFlag{CliCommand::Program, "--keep-going", &CommandLine::keepGoing},
    CommandFlag{CliCommand::Program, "--unconfirmed", &CommandLine::unconfirmed},
    CommandFlag{CliCommand::Import, "--dry-run", &CommandLine::dryRun},
    CommandFlag{CliCommand::Import, "--program", &CommandLine::program},
};

// An option that takes a value ("--dir DIR", "--dir=DIR"), the commands that take it (None:
// every command), and the member it sets.
struct ValueOption {
    CliCommand command;
    const char* name;
    const char* shortName; // or nullptr
    // Set through line.*member, like the flags' members; a repeated option overwrites, so the last
    // value wins.
    QString CommandLine::*member;
    const char* missing; // the error when the value is missing
};

// --dir is taken by every command (None here), --output and -o only by export. The short name is
// compared whole, so "-o=FILE" is not matched and is refused as an unknown option.
constexpr std::array kValueOptions{
    ValueOption{CliCommand::None, "--dir", nullptr, &CommandLine::dir, "--dir needs a directory"},
    ValueOption{CliCommand::Export, "--output", "-o", &CommandLine::output,
                "--output needs a file"},
};

// The value option `argument` starts, if the command takes it.
const ValueOption* ValueOptionOf(const QString& argument, CliCommand command) {
    // An argument names an option when it equals the long name, starts with the long name followed
    // by '=', or equals the short name. So "--directory" does not name --dir.
    for (const ValueOption& option : kValueOptions) {
        const QLatin1String name(option.name);
        const bool named =
            argument == name || argument.startsWith(name + u'=') ||
            (option.shortName != nullptr && argument == QLatin1String(option.shortName));
        // While no command has been read, no value option is accepted: "padprog-cli --dir x" fails
        // as unknown option "--dir".
        if (named && command != CliCommand::None &&
            (option.command == CliCommand::None || option.command == command)) {
            return &option;
        }
    }
    return nullptr;
}

// Reads a slot argument; an error text when it names no slot a key uses.
std::optional<QString> AddSlot(const QString& argument, CommandLine& line) {
    // Anything that is not a whole number, or a number that SlotsInUse does not list, gets
    // NotASlotText.
    bool number = false;
    const int slot = argument.toInt(&number);
    if (!number || !SlotsInUse().contains(slot)) {
        return NotASlotText(argument);
    }
    // A repeated slot keeps only its first place: "program 3 1 3" gives slotNumbers [3, 1].
    if (!line.slotNumbers.contains(slot)) {
        line.slotNumbers << slot;
    }
    return std::nullopt;
}

// Reads --wait or --wait=SECONDS; an error text when the seconds are not a whole number.
std::optional<QString> ReadWait(const QString& argument, CommandLine& line) {
    // The caller has matched either "--wait" or "--wait=...". Without '=', the default wait
    // kDefaultKeypadWait applies.
    const qsizetype equals = argument.indexOf(u'=');
    if (equals < 0) {
        line.wait = kDefaultKeypadWait;
        return std::nullopt;
    }
    bool number = false;
    const QString seconds = argument.mid(equals + 1);
    // "--wait=" and "--wait=-1" fail toUInt. A leading '+' is refused separately, since
    // "--wait=+5" would otherwise read as 5. "--wait=0" is accepted as zero seconds.
    const uint value = seconds.toUInt(&number);
    if (!number || seconds.startsWith(u'+')) {
        return QStringLiteral("--wait takes a whole number of seconds, not \"%1\"").arg(seconds);
    }
    line.wait = std::chrono::seconds(value);
    return std::nullopt;
}

// Counts the ways program was told which slots to send; exactly one must be given. For example,
// "program 3 --all" counts 2 and is refused, while plain "program" counts 0.
std::optional<QString> CheckProgramRequest(const CommandLine& line) {
    const int choices =
        (line.all ? 1 : 0) + (line.unconfirmed ? 1 : 0) + (line.slotNumbers.isEmpty() ? 0 : 1);
    if (choices > 1) {
        return QStringLiteral("name slots, or give --all or --unconfirmed: only one of them");
    }
    if (choices == 0) {
        return QStringLiteral("name the slots to program, or give --all or --unconfirmed");
    }
    if (line.includeEmpty && !line.all) {
        return QStringLiteral("--include-empty goes with --all");
    }
    return std::nullopt;
}

} // namespace

// Starts from a default CommandLine and fills it; any error returns at once, so nothing after the
// faulty argument is read.
ParsedCommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    if (arguments.isEmpty()) {
        return Wrong(CliCommand::None, QStringLiteral("no command given"));
    }
    const QString waitOption = QStringLiteral("--wait");
    qsizetype next = 0;
    // A recognised command name is consumed. An argument starting with '-' leaves the command at
    // None and is read again by the loop below, so "padprog-cli --help" asks for the tool's help.
    // Any other first word is an unknown command.
    const QString& first = arguments[next];
    const auto command =
        std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandRow& row) {
            return row.name != nullptr && first == QLatin1String(row.name);
        });
    if (command != kCommands.end()) {
        line.command = command->command;
        ++next;
    } else if (!first.startsWith(u'-')) {
        return Wrong(CliCommand::None, QStringLiteral("unknown command \"%1\"").arg(first));
    }

    // The branches are tried in order, and the first that matches takes the argument. Help and
    // version are accepted anywhere, but an earlier error still wins: "program --bogus --help"
    // reports the unknown option.
    for (; next < arguments.size(); ++next) {
        const QString& argument = arguments[next];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.help = true;
        } else if (argument == QLatin1String("--version")) {
            line.version = true;
        } else if (const ValueOption* option = ValueOptionOf(argument, line.command)) {
            // Without '=', the value is the next argument, taken as it is even when it starts with
            // '-': "--dir --all" sets dir to "--all". A trailing "--dir" has no next argument and
            // fails with the option's missing text.
            const bool separate = !argument.contains(u'=');
            if (separate && ++next == arguments.size()) {
                return Wrong(line.command, QLatin1String(option->missing));
            }
            line.*(option->member) =
                separate ? arguments[next] : argument.mid(argument.indexOf(u'=') + 1);
            // An empty value, from "--dir=" or an empty next argument, is refused like a missing
            // one.
            if ((line.*(option->member)).isEmpty()) {
                return Wrong(line.command, QLatin1String(option->missing));
            }
        } else if (const auto flag = std::find_if(kCommandFlags.begin(), kCommandFlags.end(),
                                                  [&](const CommandFlag& row) {
                                                      return row.command == line.command &&
                                                             argument == QLatin1String(row.name);
                                                  });
                   flag != kCommandFlags.end()) {
            line.*(flag->member) = true;
        } else if (line.command == CliCommand::Program &&
                   (argument == waitOption || argument.startsWith(waitOption + u'='))) {
            if (const std::optional<QString> error = ReadWait(argument, line)) {
                return Wrong(line.command, *error);
            }
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return Wrong(line.command, QStringLiteral("unknown option \"%1\"").arg(argument));
        } else if (line.command == CliCommand::Import && line.file.isEmpty()) {
            line.file = argument;
        } else if (line.command != CliCommand::Program && line.command != CliCommand::Export) {
            return Wrong(line.command, QStringLiteral("unexpected argument \"%1\"").arg(argument));
        } else if (const std::optional<QString> error = AddSlot(argument, line)) {
            return Wrong(line.command, *error);
        }
    }
    // A request for help or the version skips every check below. For example, "program --help"
    // succeeds without naming a slot, and the command may be None for the tool's help.
    if (line.help || line.version) {
        return ParsedCommandLine{line, {}, line.command};
    }
    if (line.command == CliCommand::None) {
        return Wrong(CliCommand::None, QStringLiteral("no command given"));
    }
    // Program needs exactly one way of choosing slots; this check runs after the walk because the
    // choices may come in any order.
    if (line.command == CliCommand::Program) {
        if (const std::optional<QString> error = CheckProgramRequest(line)) {
            return Wrong(line.command, *error);
        }
    }
    if (line.command == CliCommand::Import) {
        if (line.file.isEmpty()) {
            return Wrong(line.command, QStringLiteral("name the file to import"));
        }
        // A dry run writes nothing, so sending imported slots with it is refused rather than
        // ignored.
        if (line.dryRun && line.program) {
            return Wrong(line.command, QStringLiteral("--dry-run writes and sends nothing; give "
                                                      "--program without it"));
        }
    }
    return ParsedCommandLine{line, {}, line.command};
}

// Lists the slots SlotsInUse gives, in its order, joined by ", ", after the refused text quoted as
// given.
QString NotASlotText(const QString& text) {
    QStringList inUse;
    for (const int used : SlotsInUse()) {
        inUse << QString::number(used);
    }
    return QStringLiteral("\"%1\" is not a slot; the keys use slots %2")
        .arg(text, inUse.join(QStringLiteral(", ")));
}

// The help texts are read as Latin-1.
QString HelpText(CliCommand command) {
    return QString::fromLatin1(RowOf(command).help);
}

// Copies help lines until the first one that neither starts with "Usage: " nor with seven spaces
// (the width of "Usage: "). For program this keeps its three usage forms, four lines in all, and
// stops at "Sends the stored macros...".
QString UsageText(CliCommand command) {
    QString usage;
    for (const QString& line : HelpText(command).split(u'\n')) {
        if (!line.startsWith(QLatin1String("Usage: ")) &&
            !line.startsWith(QLatin1String("       "))) {
            break;
        }
        usage += line + u'\n';
    }
    return usage;
}

// The tool's name, the program's name in parentheses, then kPadprogVersion.
QString VersionText() {
    return QStringLiteral("%1 (padprog) %2")
        .arg(QLatin1String(kToolName), QLatin1String(kPadprogVersion));
}

// The None row has no name, so the tool's messages begin with its bare name and a command's with
// "padprog-cli <command>".
QString CommandName(CliCommand command) {
    const char* name = RowOf(command).name;
    return name == nullptr
               ? QString::fromLatin1(kToolName)
               : QStringLiteral("%1 %2").arg(QLatin1String(kToolName), QLatin1String(name));
}
