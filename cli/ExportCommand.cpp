// padprog-cli export: the macros of the working directory as one YAML document.

#include "cli/Commands.h"
#include "cli/MacroDocument.h"

#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "storage/SlotContent.h"

#include <QDir>
#include <algorithm>

namespace {

// The slot as the window program opens it: its first display segments, its strokes, and the
// encoding each file was read in.
MacroSlot MacroSlotOf(const SlotContent& content) {
    MacroSlot slot;
    slot.slot = content.slot;
    slot.encodings = content.encodings;
    slot.text = content.keyCode.mid(0, kMaxSegments);
    slot.strokes = content.strokes;
    return slot;
}

} // namespace

int RunExport(const CommandLine& line, CliSystem& system) {
    const QString name = CommandName(line.command);
    const QString workDir = WorkDirOf(line, system);
    if (!HoldsSlotFolder(workDir)) {
        *system.err << name << ": " << QDir(workDir).absolutePath()
                    << " holds no log folder with slot files; the padprog command prepares it, or "
                       "name the working directory with --dir\n";
        return kExitBadSlotFiles;
    }
    if (const std::optional<QString> problem = AnsiCodec::settingProblem()) {
        *system.err << name << ": " << *problem << '\n';
        return kExitFailure;
    }
    const AnsiString appPath = AppPathOf(workDir);
    MacroDocument document;
    document.codePage = AnsiCodec::codePageName();
    QStringList warnings;
    QStringList errors;
    for (const int slot : line.slotNumbers.isEmpty() ? SlotsInUse() : line.slotNumbers) {
        const SlotContent content = ReadSlotContent(appPath, slot);
        if (!content.sendable()) {
            errors << (content.readable() ? content.unsendable : content.unreadable);
            continue;
        }
        const MacroSlot macro = MacroSlotOf(content);
        const QList<SlotFile> unlike = FilesUnlike(macro, appPath);
        for (const SlotFile file : unlike) {
            warnings << QStringLiteral("\"%1\" is not as padprog writes what it holds (line "
                                       "ends, the form of a number, text that does not decode); "
                                       "import writes it as padprog would")
                            .arg(SlotFilePath(appPath, file, slot).text());
        }
        const bool emptyFiles =
            unlike.isEmpty() &&
            std::all_of(kSlotFiles.begin(), kSlotFiles.end(),
                        [&](SlotFile file) { return macro.bytesOf(file).isEmpty(); });
        if (emptyFiles && line.slotNumbers.isEmpty()) {
            continue;
        }
        warnings << content.problems;
        document.macros.push_back(macro);
    }
    if (!errors.isEmpty()) {
        for (const QString& error : errors) {
            *system.err << name << ": " << error << '\n';
        }
        *system.err << name << ": nothing exported; padprog shows such a slot's problem when "
                    << "its key is opened, and Program saves it afresh\n";
        return kExitBadSlotFiles;
    }
    for (const QString& warning : warnings) {
        *system.err << name << ": warning: " << warning << '\n';
    }
    const QByteArray bytes = WriteMacroDocument(document);
    if (line.output.isEmpty()) {
        system.out->flush();
        *system.out << QString::fromUtf8(bytes);
        return kExitOk;
    }
    try {
        ReplaceFileContent(FilePath(QFile::encodeName(line.output)), bytes);
    } catch (const FileCreateError& error) {
        *system.err << name << ": " << error.message() << '\n';
        return kExitFailure;
    }
    return kExitOk;
}
