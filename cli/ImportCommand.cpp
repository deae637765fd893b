// padprog-cli import: writes the slots of a document of export, or of one written by hand.

#include "cli/Commands.h"
#include "cli/MacroDocumentSchema.h"

#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "storage/SlotContent.h"
#include "storage/SlotJournal.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace {

// The text in quotes and the stroke count ("Shift+Ab" (2 strokes)), or "blank" for a slot
// without text.
QString MacroSummary(const QStringList& text, qsizetype strokes) {
    return text.isEmpty()
               ? QStringLiteral("blank")
               : QStringLiteral("\"%1\" (%2)").arg(text.join(QString()), StrokeCount(strokes));
}

QString MacroSummary(const MacroSlot& slot) {
    return MacroSummary(slot.text, static_cast<qsizetype>(slot.strokes.size()));
}

// What importing `slot` would change, as the rest of a line after the slot's title.
QString ChangeText(const MacroSlot& slot, const AnsiString& appPath) {
    const SlotContent now = ReadSlotContent(appPath, slot.slot);
    if (!now.readable()) {
        return QStringLiteral("would become %1; now it cannot be read: %2")
            .arg(MacroSummary(slot), now.unreadable);
    }
    if (FilesUnlike(slot, appPath).isEmpty()) {
        return QStringLiteral("unchanged");
    }
    if (now.keyCode == slot.text && now.keyNum == slot.linesOf(SlotFile::KeyNum)) {
        return QStringLiteral("would be written again with the same macro (its files' encoding "
                              "or form differ)");
    }
    return QStringLiteral("would become %1; now %2")
        .arg(MacroSummary(slot), MacroSummary(now.keyCode, now.keyNum.size()));
}

// The file name that stands for standard input.
constexpr char kStandardInputName[] = "-";

// Up to `limit` bytes of `input` (nothing when there is none).
QByteArray ReadInput(QIODevice* input, qint64 limit) {
    QByteArray bytes;
    while (input != nullptr && bytes.size() < limit) {
        const QByteArray part = input->read(limit - bytes.size());
        if (part.isEmpty()) {
            break;
        }
        bytes += part;
    }
    return bytes;
}

// "slot 8 (MOD1 7/Home)".
QString SlotTitle(int slot) {
    return QStringLiteral("slot %1 (%2)").arg(slot).arg(SlotKeyText(slot));
}

QString SlotList(const QList<int>& numbers) {
    QStringList texts;
    for (const int slot : numbers) {
        texts << QString::number(slot);
    }
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral(", "));
}

// Writes each slot as the program button does; on a failure says which slots were written.
int WriteSlots(const MacroDocument& document, const AnsiString& appPath, const QString& name,
               CliSystem& system) {
    QList<int> written;
    for (std::size_t i = 0; i < document.macros.size(); ++i) {
        const MacroSlot& slot = document.macros[i];
        std::vector<FileContent> files;
        for (const SlotFile file : kSlotFiles) {
            files.push_back({SlotFilePath(appPath, file, slot.slot), slot.bytesOf(file)});
        }
        try {
            // As WriteSlot saves the program button's lists, with the lines kept as bytes.
            SaveSlotFiles(appPath, slot.slot, files);
        } catch (const PlatformError& error) {
            QList<int> notWritten;
            for (std::size_t rest = i; rest < document.macros.size(); ++rest) {
                notWritten << document.macros[rest].slot;
            }
            *system.err << name << ": slot " << slot.slot
                        << " could not be written: " << error.message() << '\n'
                        << name << ": written: slots " << SlotList(written)
                        << "; not written: slots " << SlotList(notWritten)
                        << " (each slot's files are either all old or all new)\n";
            return kExitFailure;
        }
        written << slot.slot;
        *system.out << SlotTitle(slot.slot) << ": written, " << MacroSummary(slot) << '\n';
    }
    return kExitOk;
}

} // namespace

int RunImport(const CommandLine& line, CliSystem& system) {
    const QString name = CommandName(line.command);
    if (const std::optional<QString> problem = AnsiCodec::settingProblem()) {
        *system.err << name << ": " << *problem << '\n';
        return kExitFailure;
    }
    const bool fromInput = line.file == QLatin1String(kStandardInputName);
    const QString documentName = fromInput ? QStringLiteral("standard input") : line.file;
    const auto refuse = [&](const DocumentProblem& problem) {
        *system.err << name << ": " << documentName << ':' << problem.line << ':' << problem.column
                    << ": " << problem.message << '\n'
                    << name << ": nothing was written\n";
        return kExitBadDocument;
    };
    QByteArray bytes;
    if (fromInput) {
        // A huge input is refused as soon as it shows itself too long.
        bytes = ReadInput(system.in, kMaxMacroDocumentBytes + 1);
        if (bytes.size() > kMaxMacroDocumentBytes) {
            return refuse(DocumentProblem{
                1, 1,
                QStringLiteral("it holds more than %1 bytes; a keypad's macros take a few "
                               "kilobytes, and more are not read")
                    .arg(kMaxMacroDocumentBytes)});
        }
    } else {
        // A huge file is refused before it is read.
        const QFileInfo info(line.file);
        if (const std::optional<QString> tooLarge =
                DocumentSizeProblem(info.isFile() ? info.size() : 0)) {
            return refuse(DocumentProblem{1, 1, *tooLarge});
        }
        try {
            bytes = ReadFileContent(FilePath(line.file));
        } catch (const FileOpenError& error) {
            *system.err << name << ": " << error.message() << '\n';
            return kExitFailure;
        }
    }
    const std::variant<MacroDocument, DocumentProblem> read = ReadMacroDocument(bytes);
    if (const DocumentProblem* problem = std::get_if<DocumentProblem>(&read)) {
        return refuse(*problem);
    }
    const MacroDocument& document = std::get<MacroDocument>(read);
    const QString workDir = WorkDirOf(line, system);
    const AnsiString appPath = AppPathOf(workDir);

    // The slots are compared or written under the slot folder's lock, so that padprog saves
    // none meanwhile, once a save a crash cut short is completed or undone.
    const auto holdFolder = [&](std::optional<HeldSlotFolder>& folder) {
        folder.emplace(appPath);
        if (folder->failed()) {
            *system.err << name << ": " << folder->failure() << '\n'
                        << name << ": nothing was written\n";
            return false;
        }
        for (const HeldSlotFolder::Note& note : folder->notes()) {
            *system.err << name << ": " << (note.warning ? "warning: " : "note: ") << note.text
                        << '\n';
        }
        return true;
    };
    std::optional<HeldSlotFolder> folder;
    if (line.dryRun) {
        const bool prepared = HoldsSlotFolder(workDir);
        if (!prepared) {
            *system.out << QDir(workDir).absolutePath()
                        << " holds no log folder yet; import would prepare it as the padprog "
                           "command does\n";
        } else if (!holdFolder(folder)) {
            return folder->failureStatus();
        }
        int changing = 0;
        for (const MacroSlot& slot : document.macros) {
            const QString change = prepared
                                       ? ChangeText(slot, appPath)
                                       : QStringLiteral("would become %1").arg(MacroSummary(slot));
            changing += change == QLatin1String("unchanged") ? 0 : 1;
            *system.out << SlotTitle(slot.slot) << ": " << change << '\n';
        }
        *system.out << QStringLiteral("%1 of %2 slots would change; nothing was written\n")
                           .arg(changing)
                           .arg(document.macros.size());
        return kExitOk;
    }

    if (!HoldsSlotFolder(workDir)) {
        const QStringList problems = PrepareWorkingDirectory(workDir, system.pictureSetDir);
        for (const QString& problem : problems) {
            *system.err << name << ": " << problem << '\n';
        }
        if (!problems.isEmpty()) {
            *system.err << name << ": nothing was written\n";
            return kExitFailure;
        }
    }
    if (!holdFolder(folder)) {
        return folder->failureStatus();
    }
    if (const int status = WriteSlots(document, appPath, name, system); status != kExitOk) {
        return status;
    }
    // program takes the folder itself, and lets go of it while it waits on the keypad.
    folder.reset();
    *system.out << QStringLiteral("%1 written to %2\n")
                       .arg(document.macros.size() == 1
                                ? QStringLiteral("1 slot")
                                : QStringLiteral("%1 slots").arg(document.macros.size()),
                            QDir(workDir).absolutePath());
    if (!line.program) {
        return kExitOk;
    }
    CommandLine send = line;
    send.slotNumbers.clear();
    for (const MacroSlot& slot : document.macros) {
        send.slotNumbers << slot.slot;
    }
    system.out->flush();
    return RunProgram(send, system);
}
