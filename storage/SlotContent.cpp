/*
 * Reads one slot's three files in one go and turns them into a SlotContent. ReadSlot loads and
 * checks the files, then BuildRecord makes the programming record and the list of its strokes. A
 * file that cannot be read ends the reading with only `unreadable` set. Strokes that make no
 * record set `unsendable`, and the checker's findings go into `problems` as lines for the user.
 */
#include "storage/SlotContent.h"

#include "platform/Errors.h"
#include "platform/TStrings.h"

namespace {

void BuildRecord(const AnsiString& appPath, SlotContent& content) {
    try {
        BuildProgRecord(content.keyNum, static_cast<std::uint8_t>(content.slot), content.record);
    } catch (const StrokeLineError& error) {
        content.unsendable = DescribeSlotProblem(
            appPath, content.slot, {SlotFile::KeyNum, error.index() + 1, error.message()});
        return;
    } catch (const StrokeLimitError& error) {
        content.unsendable =
            DescribeSlotProblem(appPath, content.slot, {SlotFile::KeyNum, 0, error.message()});
        return;
    }
    // The strokes are read back from the built record, two bytes each from kRecordStrokesOffset,
    // so the third stroke (i = 2) is at offset + 4 and offset + 5.
    for (qsizetype i = 0; i < content.keyNum.size(); ++i) {
        const std::size_t at = kRecordStrokesOffset + 2 * static_cast<std::size_t>(i);
        content.strokes.push_back(KeyStroke{content.record[at], content.record[at + 1]});
    }
}

} // namespace

SlotContent ReadSlotContent(const AnsiString& appPath, int slot) {
    SlotContent content;
    content.slot = slot;
    TStrings keyNum, keyCode, lineBuf;
    SlotCheck check;
    try {
        // The lists are copied into `content` only after this call, so an unreadable file leaves
        // every list in `content` empty, even those that were read.
        check = ReadSlot(appPath, slot, keyNum, keyCode, lineBuf);
    } catch (const FileOpenError& error) {
        content.unreadable = error.message();
        return content;
    }
    content.keyNum = keyNum.lines();
    content.keyCode = keyCode.lines();
    content.lineBuf = lineBuf.lines();
    content.encodings = {keyCode.encoding(), keyNum.encoding(), lineBuf.encoding()};
    // The record is built even when the check found problems, so `unsendable` and `problems` can
    // both be filled.
    BuildRecord(appPath, content);
    for (const SlotProblem& problem : check.problems) {
        content.problems << DescribeSlotProblem(appPath, slot, problem);
    }
    return content;
}

QStringList UnreadableSlotFiles(const AnsiString& appPath, const QList<int>& slotNumbers) {
    QStringList problems;
    for (const int slot : slotNumbers) {
        for (const SlotFile file : kSlotFiles) {
            TStrings lines;
            try {
                // Each file is tried on its own, so one unreadable file does not hide the others.
                lines.LoadFromFile(SlotFilePath(appPath, file, slot));
            } catch (const FileOpenError& error) {
                problems << error.message();
            }
        }
    }
    return problems;
}
