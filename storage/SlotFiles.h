#pragma once

// The three text files that hold the macro of one keypad key in one mode, named by the key's
// slot number (0 to 43) below the working directory:
//   log/KeyCode<slot>.txt  one display segment per line
//   log/KeyNum<slot>.txt   one keystroke per line: modifier byte, comma, HID usage
//   log/LineBuf<slot>.txt  per KeyCode line, the number of characters it adds to the text
// Each file is read into, and written from, the line list of the same name as a whole (text
// form in TStrings). The files must exist; nothing here creates the log folder.
//
// Reading a slot holds the slot folder against saves meanwhile, checks the three files against
// each other and against what the keypad takes, and reports every problem it finds with the
// file and line; it throws only when a file cannot be read at all (FileOpenError naming it) or
// the folder cannot be held. Writing a slot replaces its three files as one unit, also across
// a crash, and marks the slot as not yet confirmed by the keypad (SlotJournal.h); it throws
// FileCreateError naming the file.

#include "platform/Errors.h"
#include "platform/RunTime.h"
#include "platform/TStrings.h"
#include "state/SharedState.h"

#include <QList>
#include <array>
#include <cstdint>

// A slot's content that the program cannot take; the message says why.
class SlotFormatError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

enum class SlotFile { KeyCode, KeyNum, LineBuf };

// The three files of a slot, in the order they are written.
inline constexpr std::array<SlotFile, 3> kSlotFiles = {SlotFile::KeyCode, SlotFile::KeyNum,
                                                       SlotFile::LineBuf};

// Display segments (KeyCode lines) a key's macro can have: one Line_Val entry each.
inline constexpr int kMaxSegments = kLineValEntries;

// AppPath + "\log\KeyCode" + slot in decimal + ".txt" (and likewise for the other two).
FilePath SlotFilePath(const AnsiString& appPath, SlotFile file, int slot);

// One thing wrong with a slot file, and what the program does about it.
struct SlotProblem {
    SlotFile file;
    int line = 0;   // from 1; 0 when it concerns the file as a whole
    QString reason; // a sentence or two for the user, without the file's name
};
// A list of problems grows by moving its memory (a file edited by hand can give one a line).
Q_DECLARE_TYPEINFO(SlotProblem, Q_RELOCATABLE_TYPE);

// What checking a slot's three lists found.
struct SlotCheck {
    QList<SlotProblem> problems;
    // The display segments the editor takes: the first kMaxSegments KeyCode lines.
    int segments = 0;
    // The length of each of those segments, for Line_Val: its LineBuf line where that holds
    // the segment's length, else the KeyCode line's own length (each such case is a problem).
    std::array<std::int32_t, kMaxSegments> lengths{};
};

// Checks the lists of one slot as read from its files: the KeyNum lines against the
// programming record (at most 30, each a keystroke the keypad takes), the number of KeyCode
// lines, the LineBuf lines against the KeyCode lines (one each, neither fewer nor more, each
// the length of its KeyCode line), every line that did not decode, and the KeyNum lines
// against the KeyCode lines (a slot with strokes has text, and every KeyCode line stands for
// at least one stroke, except a last line of held modifiers). The one check of a slot: the
// window program's, padprog-cli's and import's of what it would write.
SlotCheck CheckSlot(const TStrings& keyNum, const TStrings& keyCode, const TStrings& lineBuf);

// Loads the slot's files into the lists, KeyNum, then KeyCode, then LineBuf, holding the slot
// folder for reading (SlotFolderReadLock), and checks them (CheckSlot). Throws FileOpenError
// naming the file that cannot be read, the lists read before it keeping what they read; throws
// as SlotFolderReadLock does.
SlotCheck ReadSlot(const AnsiString& appPath, int slot, TStrings& keyNum, TStrings& keyCode,
                   TStrings& lineBuf);

// The problem as one line for the user: the file's path, the line, the reason.
QString DescribeSlotProblem(const AnsiString& appPath, int slot, const SlotProblem& problem);

// True when the slot holds a macro: its KeyCode file, loaded into `scratch`, has a line.
bool TestSlot(const AnsiString& appPath, int slot, TStrings& scratch);

// Refills `lineBuf` with one line per KeyCode line: the entry of `lineVal` at that index in
// unsigned decimal. Throws SlotFormatError when there are more KeyCode lines than entries.
void RegenerateLineBuf(TStrings& lineBuf, int keyCodeLines,
                       const std::array<std::int32_t, kMaxSegments>& lineVal);

// Writes the three lists to the slot's files as one unit (SaveSlotFiles), in the order
// KeyCode, KeyNum, LineBuf, each in the encoding it was read in, and marks the slot as not
// confirmed by the keypad (UnconfirmedSlots.h). Throws FileCreateError naming the file,
// FolderBusyError when another program keeps the slot folder.
void WriteSlot(const AnsiString& appPath, int slot, const TStrings& keyCode, const TStrings& keyNum,
               const TStrings& lineBuf);
