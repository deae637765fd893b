// padprog-prepare: makes a folder ready to run padprog in: the log folder with an empty file
// for every slot file in use (existing slot files are never touched) and the picture set.
//
//   padprog-prepare <working-dir> <picture-set-dir>
//
// <picture-set-dir> is the folder that holds BMP/. Exit status 0 on success, 1 with one line
// per problem on standard error otherwise, 2 on wrong usage.

#include "keypad/WorkingDirectory.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
constexpr int kUsageError = 2;
constexpr int kPrepareFailed = 1;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        err << "usage: padprog-prepare <working-dir> <picture-set-dir>\n";
        return kUsageError;
    }
    const QStringList problems = PrepareWorkingDirectory(arguments[1], arguments[2]);
    for (const QString& problem : problems) {
        err << "padprog-prepare: " << problem << '\n';
    }
    return problems.isEmpty() ? 0 : kPrepareFailed;
}
