// padprog-prepare: makes a folder ready to run padprog in: the log folder with an empty file
// for every slot file in use (existing slot files are never touched) and the picture set.
//
//   padprog-prepare <working-dir> <picture-set-dir>
//
// <picture-set-dir> is the folder that holds BMP/. Exit status 0 on success, 1 with one line
// per problem on standard error otherwise, 2 on wrong usage.

#include "keypad/WorkingDirectory.h"
#include "platform/CommandLine.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

constexpr int kPrepareFailed = 1;
constexpr int kArgumentCount = 3;

constexpr ProgramHelp kHelp{
    "padprog-prepare", "<working-dir> <picture-set-dir>",
    "Makes <working-dir> ready to run padprog in: log/ with an empty file for every slot file\n"
    "in use (existing slot files are never touched) and BMP/ with the key pictures copied\n"
    "from <picture-set-dir>/BMP. Exit status 0 on success, 1 with one line per problem on\n"
    "standard error otherwise, 2 on wrong usage.\n"};

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kHelp)) {
        return *answered;
    }
    if (argc != kArgumentCount) {
        return UsageError(kHelp, "needs a working directory and a picture set");
    }
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    const QStringList problems = PrepareWorkingDirectory(arguments[1], arguments[2]);
    for (const QString& problem : problems) {
        err << "padprog-prepare: " << problem << '\n';
    }
    return problems.isEmpty() ? 0 : kPrepareFailed;
}
