/*
 * Checks how padprog-cli reads its command line, in two ways. Most tests go through the CliTest
 * fixture's run, which calls RunCli with text streams and returns the exit status and both
 * outputs. A wrong line must end in kExitUsage with nothing on standard output. A help or version
 * request must end in kExitOk with nothing on the error output. The ParseCommandLine tests call
 * the parser alone and look at the fields of the line it returns, or at the absence of a line when
 * it is refused.
 */
#include "CliTestSupport.h"

#include "platform/Version.h"

#include <ostream>

namespace {

// One command line that must be refused. name also becomes the instance's name in
// INSTANTIATE_TEST_SUITE_P, so it may hold only letters, digits and underscores.
struct UsageCase {
    const char* name;
    QStringList arguments;
    const char* error; // the line padprog-cli writes to its error output
};

// Found by argument-dependent lookup, so gtest shows a failing parameter by its name instead of
// the struct's raw bytes.
void PrintTo(const UsageCase& test, std::ostream* out) {
    *out << test.name;
}

class WrongCommandLine : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(WrongCommandLine, IsAUsageErrorNamingTheFault) {
    const UsageCase& test = GetParam();
    const CliRun result = run(test.arguments);
    EXPECT_EQ(result.status, kExitUsage);
    // A refused line writes nothing at all to standard output.
    EXPECT_EQ(result.out, "");
    // Only the first line of the error output is compared with the case's text.
    EXPECT_EQ(result.err.section(u'\n', 0, 0), test.error);
}

// The cases pin the exact wording. Slot 5, which no key uses, and 8x, which is not a number, get
// the same message listing the usable slots. An empty --dir= is refused like a --dir with no
// value. --include-empty is refused unless --all is given. -o is an unknown option for list.
INSTANTIATE_TEST_SUITE_P(
    Usage, WrongCommandLine,
    ::testing::Values(
        UsageCase{"Nothing", {}, "padprog-cli: no command given"},
        UsageCase{"UnknownCommand", {"flash"}, "padprog-cli: unknown command \"flash\""},
        UsageCase{"UnknownOption", {"list", "--all"}, "padprog-cli list: unknown option \"--all\""},
        UsageCase{"ArgumentToList", {"list", "8"}, "padprog-cli list: unexpected argument \"8\""},
        UsageCase{
            "DirWithoutValue", {"doctor", "--dir"}, "padprog-cli doctor: --dir needs a directory"},
        UsageCase{"EmptyDir", {"list", "--dir="}, "padprog-cli list: --dir needs a directory"},
        UsageCase{"NoSlots",
                  {"program"},
                  "padprog-cli program: name the slots to program, or give --all or "
                  "--unconfirmed"},
        UsageCase{"SlotsAndAll",
                  {"program", "8", "--all"},
                  "padprog-cli program: name slots, or give --all or --unconfirmed: only one of "
                  "them"},
        UsageCase{"UnconfirmedAndSlots",
                  {"program", "--unconfirmed", "8"},
                  "padprog-cli program: name slots, or give --all or --unconfirmed: only one of "
                  "them"},
        UsageCase{"UnconfirmedIncludingEmpty",
                  {"program", "--unconfirmed", "--include-empty"},
                  "padprog-cli program: --include-empty goes with --all"},
        UsageCase{"IncludeEmptyAlone",
                  {"program", "8", "--include-empty"},
                  "padprog-cli program: --include-empty goes with --all"},
        UsageCase{
            "SlotNoKeyUses",
            {"program", "5"},
            "padprog-cli program: \"5\" is not a slot; the keys use slots 0, 1, 2, 3, 4, 8, 9, "
            "10, 13, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29, 32, 36, 40, 41, 42, 43"},
        UsageCase{"ImportWithoutFile", {"import"}, "padprog-cli import: name the file to import"},
        UsageCase{"ImportTwoFiles",
                  {"import", "a.yaml", "b.yaml"},
                  "padprog-cli import: unexpected argument \"b.yaml\""},
        UsageCase{"DryRunAndProgram",
                  {"import", "a.yaml", "--dry-run", "--program"},
                  "padprog-cli import: --dry-run writes and sends nothing; give --program "
                  "without it"},
        UsageCase{
            "OutputWithoutFile", {"export", "-o"}, "padprog-cli export: --output needs a file"},
        UsageCase{"OutputOfList", {"list", "-o", "x"}, "padprog-cli list: unknown option \"-o\""},
        UsageCase{"SlotNotANumber",
                  {"program", "8x"},
                  "padprog-cli program: \"8x\" is not a slot; the keys use slots 0, 1, 2, 3, 4, 8, "
                  "9, 10, 13, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29, 32, 36, 40, 41, 42, 43"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each help or version request ends in kExitOk, and only the first line of its output is checked.
// Help is honoured before the rest of the line is checked: program --all 8 --help would otherwise
// be the SlotsAndAll usage error.
TEST_F(CliTest, HelpAndVersionForTheToolAndEachCommand) {
    struct HelpCase {
        QStringList arguments;
        QString firstLine;
    };
    for (const HelpCase& test : {
             HelpCase{{"--help"}, "Usage: padprog-cli COMMAND [option...]"},
             HelpCase{{"-h"}, "Usage: padprog-cli COMMAND [option...]"},
             HelpCase{{"list", "--help"}, "Usage: padprog-cli list [--dir DIR]"},
             HelpCase{{"program", "--help"},
                      "Usage: padprog-cli program SLOT... "
                      "[--wait[=SECONDS]] [--keep-going] [--dir DIR]"},
             // Help wins over a command line that would be wrong.
             HelpCase{{"program", "--all", "8", "--help"},
                      "Usage: padprog-cli program SLOT... [--wait[=SECONDS]] [--keep-going] "
                      "[--dir DIR]"},
             HelpCase{{"doctor", "--help"}, "Usage: padprog-cli doctor [--dir DIR]"},
             HelpCase{{"export", "--help"},
                      "Usage: padprog-cli export [SLOT...] [-o FILE] [--dir DIR]"},
             HelpCase{{"import", "--help"},
                      "Usage: padprog-cli import FILE [--dry-run] [--program] [--dir DIR]"},
             HelpCase{{"--version"}, QStringLiteral("padprog-cli (padprog) ") + kPadprogVersion},
             HelpCase{{"doctor", "--version"},
                      QStringLiteral("padprog-cli (padprog) ") + kPadprogVersion},
         }) {
        SCOPED_TRACE(test.arguments.join(' ').toStdString());
        const CliRun result = run(test.arguments);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out.section(u'\n', 0, 0), test.firstLine);
        EXPECT_EQ(result.err, "");
    }
}

TEST(ParseCommandLine, TakesSlotsInOrderOnceAndTheDirInBothForms) {
    // Slot 9 is given twice, and the result is {9, 8}: slots keep the order in which they first
    // appear, and repeats are dropped. Options may sit between the slots.
    const ParsedCommandLine parsed =
        ParseCommandLine({"program", "9", "--dir=/w", "8", "9", "--keep-going"});
    ASSERT_TRUE(parsed.line) << parsed.error.toStdString();
    EXPECT_EQ(parsed.line->slotNumbers, (QList<int>{9, 8}));
    EXPECT_EQ(parsed.line->dir, "/w");
    EXPECT_TRUE(parsed.line->keepGoing);
    EXPECT_FALSE(parsed.line->all);

    // --dir takes its value as the next argument here, as well as after = above.
    const ParsedCommandLine all =
        ParseCommandLine({"program", "--all", "--include-empty", "--dir", "/v"});
    ASSERT_TRUE(all.line) << all.error.toStdString();
    EXPECT_TRUE(all.line->all && all.line->includeEmpty);
    EXPECT_EQ(all.line->dir, "/v");

    const ParsedCommandLine exported = ParseCommandLine({"export", "41", "-o", "f", "8"});
    ASSERT_TRUE(exported.line) << exported.error.toStdString();
    EXPECT_EQ(exported.line->slotNumbers, (QList<int>{41, 8}));
    EXPECT_EQ(exported.line->output, "f");

    const ParsedCommandLine imported =
        ParseCommandLine({"import", "--program", "f.yaml", "--output=x"});
    // The line is refused; this check does not show which of its options causes that.
    EXPECT_FALSE(imported.line);
    const ParsedCommandLine dryRun = ParseCommandLine({"import", "--dry-run", "f.yaml"});
    ASSERT_TRUE(dryRun.line) << dryRun.error.toStdString();
    EXPECT_EQ(dryRun.line->file, "f.yaml");
    EXPECT_TRUE(dryRun.line->dryRun);
}

TEST(ParseCommandLine, WaitTakesSecondsOrThirtyAndOnlyForProgram) {
    struct WaitCase {
        QStringList arguments;
        std::optional<std::chrono::seconds> wait; // nullopt also for a refused line
        bool accepted;
    };
    using std::chrono::seconds;
    // A bare --wait means 30 seconds. The value must be a whole number of seconds, 0 or more, so
    // -1, 1.5 and an empty value are refused. doctor refuses --wait altogether.
    for (const WaitCase& test : {
             WaitCase{{"program", "8"}, std::nullopt, true},
             WaitCase{{"program", "8", "--wait"}, seconds(30), true},
             WaitCase{{"program", "--wait=5", "--all"}, seconds(5), true},
             WaitCase{{"program", "8", "--wait=0"}, seconds(0), true},
             WaitCase{{"program", "8", "--wait=-1"}, std::nullopt, false},
             WaitCase{{"program", "8", "--wait=1.5"}, std::nullopt, false},
             WaitCase{{"program", "8", "--wait="}, std::nullopt, false},
             WaitCase{{"doctor", "--wait"}, std::nullopt, false},
         }) {
        SCOPED_TRACE(test.arguments.join(' ').toStdString());
        const ParsedCommandLine parsed = ParseCommandLine(test.arguments);
        // On a mismatch the parser's error text is printed, which shows why the line was refused.
        ASSERT_EQ(parsed.line.has_value(), test.accepted) << parsed.error.toStdString();
        if (parsed.line) {
            // wait is compared only for accepted lines, because a refused line has no fields to
            // read.
            EXPECT_EQ(parsed.line->wait, test.wait);
        }
    }
}

} // namespace
