// padprog-cli export: the macros of the working directory as one YAML document.

#include "cli/Commands.h"
#include "cli/MacroDocument.h"
#include "cli/MacroDocumentSchema.h"
#include "cli/MacroDocumentWriter.h"

#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "storage/SlotContent.h"

#include <QDir>
#include <algorithm>

namespace {

// What export read: the document, and what it found wrong.
struct ExportReading {
    MacroDocument document;
    QStringList warnings; // slots written as the window program opens them
    QStringList errors;   // slots that cannot be written
    bool exact = true;    // import gives back every file byte for byte
};

ExportReading ReadSlots(const CommandLine& line, const AnsiString& appPath) {
    ExportReading reading;
    reading.document.codePage = AnsiCodec::codePageName();
    for (const int slot : line.slotNumbers.isEmpty() ? SlotsInUse() : line.slotNumbers) {
        const SlotContent content = ReadSlotContent(appPath, slot);
        if (!content.sendable()) {
            reading.errors << (content.readable() ? content.unsendable : content.unreadable);
            continue;
        }
        QByteArray keyCodeFile;
        try {
            keyCodeFile = ReadFileContent(SlotFilePath(appPath, SlotFile::KeyCode, slot));
        } catch (const FileOpenError&) {
            // Read a moment ago: FilesUnlike below names it.
        }
        const MacroSlot macro = MacroSlotOf(content, keyCodeFile);
        const QList<SlotFile> unlike = FilesUnlike(macro, appPath);
        for (const SlotFile file : unlike) {
            reading.warnings << QStringLiteral("\"%1\" is not as padprog writes what it holds "
                                               "(line ends, the form of a number, lines that do "
                                               "not fit together); import writes it as padprog "
                                               "would, not byte for byte")
                                    .arg(SlotFilePath(appPath, file, slot).text());
        }
        reading.exact = reading.exact && unlike.isEmpty();
        const bool emptyFiles =
            unlike.isEmpty() &&
            std::all_of(kSlotFiles.begin(), kSlotFiles.end(),
                        [&](SlotFile file) { return macro.bytesOf(file).isEmpty(); });
        if (emptyFiles && line.slotNumbers.isEmpty()) {
            continue;
        }
        reading.warnings << content.problems;
        reading.document.macros.push_back(macro);
    }
    return reading;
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
    // No save runs while the slots are read, and one a crash cut short is completed or undone
    // first, so that every slot is read whole.
    const HeldSlotFolder folder(appPath);
    if (folder.failed()) {
        *system.err << name << ": " << folder.failure() << '\n';
        return folder.failureStatus();
    }
    for (const HeldSlotFolder::Note& note : folder.notes()) {
        *system.err << name << ": " << (note.warning ? "warning: " : "note: ") << note.text << '\n';
    }
    const ExportReading reading = ReadSlots(line, appPath);
    if (!reading.errors.isEmpty()) {
        for (const QString& error : reading.errors) {
            *system.err << name << ": " << error << '\n';
        }
        *system.err << name << ": nothing exported; padprog shows such a slot's problem when "
                    << "its key is opened, and Program saves it afresh\n";
        return kExitBadSlotFiles;
    }
    for (const QString& warning : reading.warnings) {
        *system.err << name << ": warning: " << warning << '\n';
    }
    const QByteArray bytes = WriteMacroDocument(reading.document);
    // A slot padprog flags is written all the same; read again as import reads it, the
    // document says whether import would take it.
    const std::variant<MacroDocument, DocumentProblem> again = ReadMacroDocument(bytes);
    if (const DocumentProblem* problem = std::get_if<DocumentProblem>(&again)) {
        *system.err << name << ": warning: import would refuse this document, on line "
                    << problem->line << ", column " << problem->column << ": " << problem->message
                    << '\n';
    }
    const bool exact = reading.exact && std::holds_alternative<MacroDocument>(again);
    if (!exact) {
        *system.err << name << ": the document does not give back every slot file byte for "
                    << "byte (see the warnings); padprog-cli list shows the slots' problems\n";
    }
    const int status = exact ? kExitOk : kExitBadSlotFiles;
    if (line.output.isEmpty()) {
        system.out->flush();
        *system.out << QString::fromUtf8(bytes);
        return status;
    }
    try {
        ReplaceFileContent(FilePath(line.output), bytes);
    } catch (const FileCreateError& error) {
        *system.err << name << ": " << error.message() << '\n';
        return kExitFailure;
    }
    return status;
}
