#pragma once

// The slots whose files were saved but whose macro the keypad has not confirmed since ("Program
// OK"): the keypad lags behind their files after "Program falure", a transfer cut short or an
// import that did not program. Kept in the working directory's file unconfirmed-slots.txt,
// one slot number per line, never in the slot files. The file is replaced whole (it is either
// old or new after a crash) and only under the slot folder's lock (SlotJournal.h).

#include "platform/RunTime.h"

#include <QList>

// AppPath + kUnconfirmedSlotsFile names the file.
inline constexpr char kUnconfirmedSlotsFile[] = "\\unconfirmed-slots.txt";

// The unconfirmed slots below `appPath`, ascending; none when the file does not exist. Lines
// that are no slot number are passed over. Throws FileOpenError naming the file when it exists
// but cannot be read.
QList<int> UnconfirmedSlots(const AnsiString& appPath);

// Marks `slotNumbers` unconfirmed. A save marks its slot itself (SaveSlotFiles). Throws
// FileCreateError naming the file, FileOpenError, FolderBusyError.
void MarkSlotsUnconfirmed(const AnsiString& appPath, const QList<int>& slotNumbers);

// The keypad confirmed the macro of `slot`: its mark goes. Throws as MarkSlotsUnconfirmed.
void ConfirmSlot(const AnsiString& appPath, int slot);
