/*
 * Keeps the set of unconfirmed slot numbers in one file below the app path. UnconfirmedSlots reads
 * that file and skips stray lines. MarkSlotsUnconfirmed and ConfirmSlot change it through
 * changeRecord, which holds the slot folder lock from reading to writing, so two programs cannot
 * lose each other's change. An empty set removes the file rather than writing it.
 */
#include "storage/UnconfirmedSlots.h"

#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "storage/SlotJournal.h"

#include <algorithm>

namespace {

FilePath recordFile(const AnsiString& appPath) {
    return FilePathOf(appPath, kUnconfirmedSlotsFile);
}

// Writes `slotNumbers`, or removes the file when there are none, so that a keypad in step with its
// files leaves no file behind.
void writeRecord(const AnsiString& appPath, const QList<int>& slotNumbers) {
    if (slotNumbers.isEmpty()) {
        RemoveFileDurably(recordFile(appPath));
        return;
    }
    QByteArray bytes;
    for (const int slot : slotNumbers) {
        bytes += QByteArray::number(slot) + '\n';
    }
    ReplaceFileContent(recordFile(appPath), bytes);
}

// Applies `change` to a copy of the current set, then writes only if the result differs. Marking
// slot 3 when it is already marked, or confirming a slot that is not marked, leaves the file
// untouched.
template <typename Change> void changeRecord(const AnsiString& appPath, Change change) {
    const SlotFolderLock lock(appPath);
    const QList<int> before = UnconfirmedSlots(appPath);
    QList<int> after = before;
    change(after);
    // Sorting and removing duplicates puts `after` in the ascending, duplicate-free form that
    // UnconfirmedSlots returns, so the comparison is fair. For example, marking {5, 2, 5} over {2}
    // gives {2, 5}.
    std::sort(after.begin(), after.end());
    after.erase(std::unique(after.begin(), after.end()), after.end());
    if (after != before) {
        writeRecord(appPath, after);
    }
}

} // namespace

QList<int> UnconfirmedSlots(const AnsiString& appPath) {
    const FilePath file = recordFile(appPath);
    if (KindOfPath(file, Links::Follow) == PathKind::Missing) {
        return {};
    }
    QList<int> slotNumbers;
    for (const QByteArray& line : ReadFileContent(file).split('\n')) {
        bool number = false;
        // Trimming drops the '\r' of a CRLF line, so "7\r" reads as 7. An empty line, text that is
        // not a number, or a negative number such as "-1" is passed over.
        const int slot = line.trimmed().toInt(&number);
        if (number && slot >= 0) {
            slotNumbers << slot;
        }
    }
    std::sort(slotNumbers.begin(), slotNumbers.end());
    slotNumbers.erase(std::unique(slotNumbers.begin(), slotNumbers.end()), slotNumbers.end());
    return slotNumbers;
}

void MarkSlotsUnconfirmed(const AnsiString& appPath, const QList<int>& slotNumbers) {
    changeRecord(appPath, [&](QList<int>& marked) { marked += slotNumbers; });
}

void ConfirmSlot(const AnsiString& appPath, int slot) {
    changeRecord(appPath, [&](QList<int>& marked) { marked.removeAll(slot); });
}
