#include "storage/SlotContent.h"

#include "platform/Errors.h"
#include "platform/TStrings.h"
#include "storage/SlotFiles.h"

#include <algorithm>
#include <optional>

namespace {

QString KeyNumFile(const AnsiString& appPath, int slot) {
    return FilePathOf(SlotFilePath(appPath, SlotFile::KeyNum, slot));
}

// Builds the slot's record; on a line that does not convert, names the file and the line.
void BuildRecord(const AnsiString& appPath, SlotContent& content) {
    const auto slot = static_cast<std::uint8_t>(content.slot);
    try {
        BuildProgRecord(content.keyNum, slot, content.record);
    } catch (const ConvertError&) {
        // Find the line by building it alone, so the rule of a KeyNum line stays in one place.
        for (qsizetype i = 0; i < content.keyNum.size(); ++i) {
            ProgRecordBytes scratch{};
            try {
                BuildProgRecord({content.keyNum[i]}, slot, scratch);
            } catch (const ConvertError& error) {
                content.unreadable = QStringLiteral("%1 line %2: %3")
                                         .arg(KeyNumFile(appPath, content.slot))
                                         .arg(i + 1)
                                         .arg(error.message());
                return;
            }
        }
    } catch (const StrokeLimitError& error) {
        content.unreadable =
            QStringLiteral("%1: %2").arg(KeyNumFile(appPath, content.slot), error.message());
        return;
    }
    for (qsizetype i = 0; i < content.keyNum.size(); ++i) {
        const std::size_t at = kRecordStrokesOffset + 2 * static_cast<std::size_t>(i);
        content.strokes.push_back(KeyStroke{content.record[at], content.record[at + 1]});
    }
}

// "1 line", "2 lines".
QString Count(qsizetype count, const char* singular, const char* plural) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? singular : plural));
}

QString Lines(qsizetype count) {
    return Count(count, "line", "lines");
}

QString Strokes(qsizetype count) {
    return Count(count, "stroke", "strokes");
}

std::optional<std::int32_t> NumberOf(const QString& line) {
    try {
        return StrToInt(line);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

QStringList Disagreements(const SlotContent& content) {
    QStringList found;
    const qsizetype codeLines = content.keyCode.size();
    const qsizetype strokes = content.keyNum.size();
    if (content.lineBuf.size() != codeLines) {
        found << QStringLiteral("KeyCode has %1, LineBuf %2")
                     .arg(Lines(codeLines), Lines(content.lineBuf.size()));
    }
    for (qsizetype i = 0; i < std::min(codeLines, content.lineBuf.size()); ++i) {
        const std::optional<std::int32_t> length = NumberOf(content.lineBuf[i]);
        if (!length) {
            found << QStringLiteral("LineBuf line %1 is \"%2\", not a number")
                         .arg(i + 1)
                         .arg(content.lineBuf[i]);
        } else if (*length != content.keyCode[i].size()) {
            found << QStringLiteral("LineBuf line %1 gives %2 characters, KeyCode line %1 has %3")
                         .arg(i + 1)
                         .arg(*length)
                         .arg(content.keyCode[i].size());
        }
    }
    if (codeLines == 0 && strokes > 0) {
        found << QStringLiteral("KeyNum has %1 but KeyCode is empty, so the key shows as blank")
                     .arg(Strokes(strokes));
    } else if (codeLines > strokes + 1) {
        found << QStringLiteral("KeyCode has %1 for %2").arg(Lines(codeLines), Strokes(strokes));
    }
    return found;
}

} // namespace

SlotContent ReadSlotContent(const AnsiString& appPath, int slot) {
    SlotContent content;
    content.slot = slot;
    TStrings keyNum, keyCode, lineBuf;
    try {
        ReadSlot(appPath, slot, keyNum, keyCode, lineBuf);
    } catch (const FileOpenError& error) {
        content.unreadable = error.message();
    }
    content.keyNum = keyNum.lines();
    content.keyCode = keyCode.lines();
    content.lineBuf = lineBuf.lines();
    if (content.readable()) {
        BuildRecord(appPath, content);
    }
    if (content.readable()) {
        content.disagreements = Disagreements(content);
    }
    return content;
}

QStringList UnreadableSlotFiles(const AnsiString& appPath, const QList<int>& slotNumbers) {
    QStringList problems;
    for (const int slot : slotNumbers) {
        for (const SlotFile file : {SlotFile::KeyCode, SlotFile::KeyNum, SlotFile::LineBuf}) {
            TStrings lines;
            try {
                lines.LoadFromFile(FilePathOf(SlotFilePath(appPath, file, slot)));
            } catch (const FileOpenError& error) {
                problems << error.message();
            }
        }
    }
    return problems;
}
