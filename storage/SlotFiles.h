#pragma once

// The three text files that hold the macro of one keypad key in one mode, named by the key's
// slot number (0 to 43) below the working directory:
//   log/KeyCode<slot>.txt  one display segment per line
//   log/KeyNum<slot>.txt   one keystroke per line: modifier byte, comma, HID usage
//   log/LineBuf<slot>.txt  per KeyCode line, the number of characters it adds to the text
// Each file is read into, and written from, the line list of the same name as a whole (text
// form in TStrings). The files must exist; nothing here creates the log folder.
//
// Errors: reading throws FileOpenError, writing throws FileCreateError, both naming the file;
// a file is replaced atomically, so it always holds either its old or its new content.

#include "platform/Errors.h"
#include "platform/RunTime.h"
#include "platform/TStrings.h"

#include <array>
#include <cstdint>

// A slot file whose content the program cannot take (for example more lines than a macro can
// have); the message names the file.
class SlotFormatError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

enum class SlotFile { KeyCode, KeyNum, LineBuf };

// AppPath + "\log\KeyCode" + slot in decimal + ".txt" (and likewise for the other two).
AnsiString SlotFilePath(const AnsiString& appPath, SlotFile file, int slot);

// Loads the slot's files into the lists: KeyNum, then KeyCode, then LineBuf.
void ReadSlot(const AnsiString& appPath, int slot, TStrings& keyNum, TStrings& keyCode,
              TStrings& lineBuf);

// True when the slot holds a macro: its KeyCode file, loaded into `scratch`, has a line.
bool TestSlot(const AnsiString& appPath, int slot, TStrings& scratch);

// Writes the KeyCode list, then the KeyNum list, to the slot's files.
void WriteSlotStrokes(const AnsiString& appPath, int slot, const TStrings& keyCode,
                      const TStrings& keyNum);

// Refills `lineBuf` with one line per KeyCode line: the entry of `lineVal` at that index in
// unsigned decimal. Throws std::out_of_range if there are more KeyCode lines than entries.
template <std::size_t N>
void RegenerateLineBuf(TStrings& lineBuf, int keyCodeLines,
                       const std::array<std::int32_t, N>& lineVal) {
    QStringList lines;
    for (int i = 0; i < keyCodeLines; ++i) {
        lines.append(QString::number(static_cast<std::uint32_t>(lineVal.at(i))));
    }
    lineBuf.Assign(lines);
}

// Writes the LineBuf list to the slot's LineBuf file.
void WriteLineBuf(const AnsiString& appPath, int slot, const TStrings& lineBuf);
