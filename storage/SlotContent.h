#pragma once

// The whole of one slot, read at once and checked, for the tools that show or send what a
// working directory holds (padprog-cli). The window program reads its slots step by step
// through SlotFiles.h instead.

#include "device/KeyStroke.h"
#include "device/ProgRecord.h"
#include "platform/RunTime.h"

#include <QString>
#include <QStringList>
#include <vector>

struct SlotContent {
    int slot = 0;
    QStringList keyNum;
    QStringList keyCode;
    QStringList lineBuf;
    // The record the slot's KeyNum lines make (slot and strokes), and its strokes in order.
    ProgRecordBytes record{};
    std::vector<KeyStroke> strokes;
    // Why the slot cannot be read or its macro cannot be sent, naming the file (and line);
    // empty when it can. Then the lists, the record and the strokes hold what could be read.
    QString unreadable;
    // How the three files disagree, one sentence each. Only a readable slot is checked.
    QStringList disagreements;

    bool readable() const { return unreadable.isEmpty(); }
    // As the keypad window shows the key: its KeyCode file has a line.
    bool programmed() const { return !keyCode.isEmpty(); }
    // The composed macro text: the KeyCode lines joined.
    QString displayText() const { return keyCode.join(QString()); }
};

// Reads the slot's three files below `appPath` and checks them. Unreadable: a file that is
// missing or cannot be read, a KeyNum line whose fields are not both integers, more strokes
// than a record holds. Disagreements: a LineBuf that has not one line per KeyCode line, a
// LineBuf line that is not the length of its KeyCode line, strokes without any KeyCode line,
// and more KeyCode lines than the strokes account for (each line stands for at least one
// stroke, except a last line of held modifiers). Nothing is thrown.
SlotContent ReadSlotContent(const AnsiString& appPath, int slot);

// The slot files of `slotNumbers` below `appPath` that cannot be read, one message each naming the
// file, in slot order and KeyCode, KeyNum, LineBuf order.
QStringList UnreadableSlotFiles(const AnsiString& appPath, const QList<int>& slotNumbers);
