#pragma once

// Saving a slot's three files as one unit, so that a program killed at any instant of a save
// (a crash, a power cut, a logout) leaves the slot entirely old or entirely new once the next
// program that reads slots has recovered the slot folder.
//
// A save, holding the slot folder's lock:
//   1. writes the three new contents to temporary files in log/ (".padprog-KeyCode8.txt.a1B2c3",
//      see FileReplace) and flushes them to disk;
//   2. writes the intent record log/.padprog-intent, naming each temporary file, the file it
//      replaces and its content's size and hash, and flushes it and the folder;
//   3. marks the slot as not confirmed by the keypad (UnconfirmedSlots.h);
//   4. renames the temporary files over the slot files;
//   5. removes the record.
// Recovery, holding the same lock, completes a save that a whole record names when every file
// it names is complete (its temporary file, or the slot file already renamed, holds the
// recorded content), marking the slot; otherwise it removes the save's temporary files. A
// record cut short is the sign that the renames had not begun: it goes with its temporaries.
// Then every temporary file of a save or of the record of unconfirmed slots that no record
// names is removed. Nothing else is ever touched.
//
// A record comes from the working directory, which may have been copied from elsewhere, so it
// is trusted only as far as a save of this program's could have written it: each name in it
// plain (no folder), each file replaced one of the files of the slot it names, each temporary
// file named for the file it replaces. Any other whole record, or a record that is not a
// regular file, is reported and left alone with everything else in the folder; saves are
// refused while it is there, so that it is never overwritten unread.
//
// Not crash-safe, as a plain write is not (the save writes them as before, outside the
// record): a slot file with other hard links and one in a folder that takes no new file (both
// written in place), and one that is a symbolic link to a file in another folder or to another
// file of the slot folder.

#include "platform/FileReplace.h"
#include "platform/FolderLock.h"
#include "platform/RunTime.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <span>

// The lock of the slot folder (AppPath/log), which saves, recovery and the record of
// unconfirmed slots take, so that no program recovers a save another is still making and no
// two save at once. Nesting in one process is allowed. Throws FolderBusyError when another
// program keeps it longer than kSlotFolderPatience.
class SlotFolderLock {
public:
    explicit SlotFolderLock(const AnsiString& appPath);

private:
    FolderLock m_lock;
};

inline constexpr std::chrono::milliseconds kSlotFolderPatience{10'000};

// The slot folder held for reading slot files: shared with other readers, so that no save runs
// meanwhile and no slot is read half saved. A recovery record found then is left by a program
// that ended part-way through a save: the folder is recovered (RecoverSlotFolder) before the
// files are read. Throws as RecoverSlotFolder does, FolderBusyError.
class SlotFolderReadLock {
public:
    explicit SlotFolderReadLock(const AnsiString& appPath);

private:
    std::optional<FolderLock> m_lock;
};

// What recovering the slot folder did and found.
struct SlotRecovery {
    QList<int> completed;         // slots whose interrupted save was completed
    QList<int> undone;            // slots whose interrupted save could not be: its new files
                                  // were incomplete, so they were removed
    QStringList removed;          // temporary files no record named, removed (paths)
    QStringList earlierTemporary; // files named as the temporary files of earlier versions
                                  // ("KeyCode8.txt.a1B2c3"), which may be the user's own:
                                  // left alone (paths)
    // A record that is not one of this program's saves, for the user: it names the record,
    // says why and what to do. Nothing was recovered then. Empty when there is none.
    QString refusedRecord;
};

// Recovers the slot folder below `appPath` as described above, holding its lock. A missing
// folder holds nothing to recover; a record that is refused is in the result. Throws
// FileCreateError when a save cannot be completed (naming the file), FileOpenError when the
// record cannot be read, FolderBusyError.
SlotRecovery RecoverSlotFolder(const AnsiString& appPath);

// Saves `files` (the new contents of slot `slot`'s files, in log/ below `appPath`) as
// described above, recovering the folder first. A failure before the renames leaves the slot
// and its mark as they were; one while renaming (which hardly happens) leaves the record for
// the next recovery. Throws FileCreateError naming the file, or the refused record that keeps
// the slot from being saved; FolderBusyError.
void SaveSlotFiles(const AnsiString& appPath, int slot, std::span<const FileContent> files);
