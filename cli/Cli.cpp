#include "cli/Cli.h"

#include "cli/Commands.h"
#include "keypad/SlotKeys.h"
#include "platform/Utf8View.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int RunCli(const QStringList& arguments, CliSystem& system) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.line) {
        *system.err << CommandName(parsed.command) << ": " << parsed.error << '\n'
                    << UsageText(parsed.command) << "Try '" << CommandName(parsed.command)
                    << " --help' for more.\n";
        system.err->flush();
        return kExitUsage;
    }
    const CommandLine& line = *parsed.line;
    if (line.help) {
        *system.out << HelpText(line.command);
        system.out->flush();
        return kExitOk;
    }
    if (line.version) {
        *system.out << VersionText() << '\n';
        system.out->flush();
        return kExitOk;
    }
    int status = kExitFailure;
    switch (line.command) {
    case CliCommand::List:
        status = RunList(line, system);
        break;
    case CliCommand::Program:
        status = RunProgram(line, system);
        break;
    case CliCommand::Doctor:
        status = RunDoctor(line, system);
        break;
    case CliCommand::None:
        break;
    }
    system.out->flush();
    system.err->flush();
    return status;
}

QString WorkDirOf(const CommandLine& line, const CliSystem& system) {
    return line.dir.isEmpty() ? system.defaultWorkDir : line.dir;
}

bool HoldsSlotFolder(const QString& workDir) {
    return QFileInfo(QDir(workDir).filePath(QStringLiteral("log"))).isDir();
}

AnsiString AppPathOf(const QString& workDir) {
    return QFile::encodeName(QDir(workDir).absolutePath()).toStdString();
}

QString SlotKeyText(int slot) {
    const std::optional<SlotKey> owner = KeyOfSlot(slot);
    if (!owner) {
        return QStringLiteral("no key");
    }
    return QStringLiteral("%1 %2").arg(QLatin1String(kModeCaptions[owner->modeFlag]),
                                       fromUtf8View(owner->key->nameText));
}

QString StrokeCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 stroke") : QStringLiteral("%1 strokes").arg(count);
}
