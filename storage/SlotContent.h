#pragma once

// The whole of one slot, read at once and checked, for the tools that show or send what a
// working directory holds (padprog-cli).

#include "device/KeyStroke.h"
#include "device/ProgRecord.h"
#include "platform/RunTime.h"
#include "storage/SlotFiles.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

struct SlotContent {
    int slot = 0;
    QStringList keyNum;
    QStringList keyCode;
    QStringList lineBuf;
    // The encoding each file was read in, by SlotFile: KeyCode, KeyNum, LineBuf.
    std::array<TextEncoding, kSlotFiles.size()> encodings{TextEncoding::Ansi, TextEncoding::Ansi,
                                                          TextEncoding::Ansi};
    // The record the slot's KeyNum lines make (slot and strokes), and its strokes in order.
    ProgRecordBytes record{};
    std::vector<KeyStroke> strokes;
    // Why a file of the slot cannot be read at all (naming it); empty when all three were read.
    QString unreadable;
    // Why the KeyNum lines make no record (naming the file and the line); empty when they do.
    QString unsendable;
    // Everything wrong with the files that were read, one line each naming the file and line
    // (CheckSlot).
    QStringList problems;

    bool readable() const { return unreadable.isEmpty(); }
    // The record can be sent: the files were read and the strokes fit it.
    bool sendable() const { return readable() && unsendable.isEmpty(); }
    // As the keypad window shows the key: its KeyCode file has a line.
    bool programmed() const { return !keyCode.isEmpty(); }
    // The composed macro text: the KeyCode lines joined.
    QString displayText() const { return keyCode.join(QString()); }
};

// Reads the slot's three files below `appPath` and checks them (ReadSlot), and builds the
// record of its strokes. A file that cannot be read is reported in `unreadable`; it throws only
// as holding the slot folder for reading does (SlotFolderReadLock), which a caller that holds
// the folder already does not meet.
SlotContent ReadSlotContent(const AnsiString& appPath, int slot);

// The slot files of `slotNumbers` below `appPath` that cannot be read, one message each naming
// the file, in slot order and KeyCode, KeyNum, LineBuf order.
QStringList UnreadableSlotFiles(const AnsiString& appPath, const QList<int>& slotNumbers);
