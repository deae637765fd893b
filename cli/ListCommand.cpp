// padprog-cli list: every slot of the working directory with its key and its macro.

#include "cli/Commands.h"

#include "device/StrokeNameTable.h"
#include "keypad/WorkingDirectory.h"
#include "storage/SlotContent.h"

#include <QDir>

namespace {

// Slot numbers are right-aligned in two columns, so slot 8 prints as " 8" under slot 10.
constexpr int kSlotWidth = 2;
// Used negated in the arg() call, which left-aligns the key name and pads it with spaces on the
// right to twelve characters.
constexpr int kKeyWidth = 12; // "MOD1 NumLock"

// What the slot holds: its stroke count, text and strokes, "blank", or why it cannot be read;
// whether the keypad lags behind it; then what is wrong with its files.
QString MacroText(const SlotContent& content, bool unconfirmed) {
    // An unreadable slot shows only why; its strokes, lag and problems are not added.
    if (!content.readable()) {
        return QStringLiteral("cannot be read: ") + content.unreadable;
    }
    QString text = content.programmed()
                       ? QStringLiteral("%1  \"%2\"")
                             .arg(StrokeCount(content.keyNum.size()), content.displayText())
                       : QStringLiteral("blank");
    // Strokes are appended whenever there are any, even after "blank", so a slot with strokes but
    // no programmed text still shows them.
    if (!content.strokes.empty()) {
        text +=
            QStringLiteral("  ") + QString::fromStdString(StrokeNamesWithBytes(content.strokes));
    }
    if (unconfirmed) {
        text += QStringLiteral("  (not on the keypad yet)");
    }
    if (!content.problems.isEmpty()) {
        text += QStringLiteral("  -- ") + content.problems.join(u' ');
    }
    return text;
}

} // namespace

// Lists each slot in use while holding the slot folder, so no save changes the files between rows,
// then prints the totals and the folder's notes.
int RunList(const CommandLine& line, CliSystem& system) {
    const QString workDir = WorkDirOf(line, system);
    if (!HoldsSlotFolder(workDir)) {
        *system.err << CommandName(line.command) << ": " << QDir(workDir).absolutePath()
                    << " holds no log folder with slot files; the padprog command prepares it, or "
                       "name the working directory with --dir\n";
        return kExitBadSlotFiles;
    }
    const AnsiString appPath = AppPathOf(workDir);
    const HeldSlotFolder folder(appPath);
    if (folder.failed()) {
        *system.err << CommandName(line.command) << ": " << folder.failure() << '\n';
        return folder.failureStatus();
    }
    int programmed = 0;
    int withProblems = 0;
    int unreadable = 0;
    int lagging = 0;
    const QList<int> inUse = SlotsInUse();
    for (const int slot : inUse) {
        const SlotContent content = ReadSlotContent(appPath, slot);
        // A slot counts as holding a macro only when it can be read and is programmed.
        programmed += content.readable() && content.programmed() ? 1 : 0;
        withProblems += content.problems.isEmpty() ? 0 : 1;
        unreadable += content.readable() ? 0 : 1;
        // The folder records which slots the keypad has not yet confirmed; these are marked on
        // their row and counted.
        const bool unconfirmed = folder.unconfirmed().contains(slot);
        lagging += unconfirmed ? 1 : 0;
        *system.out << QStringLiteral("slot %1  %2  %3\n")
                           .arg(slot, kSlotWidth)
                           .arg(SlotKeyText(slot), -kKeyWidth)
                           .arg(MacroText(content, unconfirmed));
    }
    *system.out << QStringLiteral("%1 slots: %2 hold a macro, %3 with problems, %4 that cannot "
                                  "be read")
                       .arg(inUse.size())
                       .arg(programmed)
                       .arg(withProblems)
                       .arg(unreadable);
    // The lag count is added to the totals line only when some slot lags.
    if (lagging > 0) {
        *system.out << QStringLiteral(", %1 not on the keypad yet").arg(lagging);
    }
    *system.out << '\n';
    // Unlike export, list writes the folder's notes and warnings to standard output.
    for (const HeldSlotFolder::Note& note : folder.notes()) {
        *system.out << (note.warning ? "warning: " : "note: ") << note.text << '\n';
    }
    if (const QString& record = folder.recovery().refusedRecord; !record.isEmpty()) {
        *system.out << "warning: " << record << '\n';
    }
    // Lagging slots and folder notes do not affect the status; only slots with problems or that
    // cannot be read give kExitBadSlotFiles.
    return withProblems + unreadable == 0 ? kExitOk : kExitBadSlotFiles;
}
