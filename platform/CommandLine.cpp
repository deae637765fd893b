/*
 * Answers the shared --help and --version options, reports usage errors on standard error, and
 * resolves build-time paths against the running program's folder. The name, usage and help texts
 * are printed from string_views with length-bounded formats, so they need no terminating nul.
 */
#include "platform/CommandLine.h"

#include "platform/Version.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

void printUsage(std::FILE* stream, const ProgramHelp& help) {
    std::fprintf(stream, "Usage: %.*s %.*s\n", static_cast<int>(help.name.size()), help.name.data(),
                 static_cast<int>(help.usage.size()), help.usage.data());
}

} // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const ProgramHelp& help) {
    // Only a run with exactly one argument can be a help or version request; "--help extra" is
    // left to the program's own parsing.
    if (argc != 2) {
        return std::nullopt;
    }
    const std::string_view option = argv[1];
    if (option == "--help") {
        printUsage(stdout, help);
        std::fwrite(help.text.data(), 1, help.text.size(), stdout);
        return 0;
    }
    if (option == "--version") {
        std::printf("%.*s (padprog) %s\n", static_cast<int>(help.name.size()), help.name.data(),
                    kPadprogVersion);
        return 0;
    }
    return std::nullopt;
}

int UsageError(const ProgramHelp& help, std::string_view problem) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(help.name.size()), help.name.data(),
                 static_cast<int>(problem.size()), problem.data());
    printUsage(stderr, help);
    std::fprintf(stderr, "Try '%.*s --help' for more.\n", static_cast<int>(help.name.size()),
                 help.name.data());
    return kUsageErrorExitStatus;
}

QString InstalledPath(const char* path) {
    // The folder of the running executable, read through Linux's /proc/self/exe link with symlinks
    // resolved; an absolute `path` passes absoluteFilePath unchanged.
    const QString ownFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir::cleanPath(QDir(ownFolder).absoluteFilePath(QString::fromUtf8(path)));
}
