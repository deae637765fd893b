/*
 * Turns a key slot's KeyNum lines into the 65-byte programming record and cuts that record into
 * output reports. Each line is parsed into a modifier and usage byte, or a fault that rejects the
 * whole macro. The strokes are gathered in a local array and copied into the record only after
 * every line parsed, and the checksum is computed over that array. BuildOutputReport then copies
 * one 32-byte window of the finished record into a report of the interface's length.
 */
#include "device/ProgRecord.h"

#include "device/KeyStroke.h"
#include "platform/Errors.h"
#include "platform/RunTime.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <variant>

namespace {

constexpr std::uint8_t kLowByteMask = 0xFF;

std::optional<std::uint8_t> lowByteOf(QStringView field) {
    const std::optional<std::int32_t> value = TryStrToInt(field);
    // Only the low 8 bits are kept, so "300" gives 44 and "-1" gives 255.
    return value ? std::optional(static_cast<std::uint8_t>(*value & kLowByteMask)) : std::nullopt;
}

// The keystroke of a KeyNum line, or why it cannot go into the record. The modifier is the
// text before the line's first comma, the usage the text after it (empty without a comma).
std::variant<KeyStroke, StrokeFault> parseStroke(QStringView line) {
    const qsizetype comma = line.indexOf(u',');
    // Without a comma the whole line is the modifier field and the usage field is empty.
    const std::optional<std::uint8_t> modifier = lowByteOf(comma < 0 ? line : line.left(comma));
    const std::optional<std::uint8_t> usage =
        lowByteOf(comma < 0 ? QStringView() : line.mid(comma + 1));
    if (!modifier || !usage) {
        return StrokeFault::NotAStroke;
    }
    // Only the modifier position is checked for the terminator; a usage of 255 is accepted.
    if (*modifier == kStrokeTerminator) {
        return StrokeFault::Terminator;
    }
    return KeyStroke{*modifier, *usage};
}

} // namespace

StrokeLineError::StrokeLineError(StrokeFault fault, int index, const QString& line)
    : PlatformError(QStringLiteral("Stroke %1 of the macro (\"%2\") cannot be programmed: %3")
                        .arg(index + 1)
                        .arg(line, StrokeFaultReason(fault))),
      m_fault(fault), m_index(index) {}

QString StrokeFaultReason(StrokeFault fault) {
    switch (fault) {
    case StrokeFault::NotAStroke:
        return QStringLiteral("it is not a keystroke, which is a modifier value and a usage, two "
                              "decimal numbers separated by a comma.");
    case StrokeFault::Terminator:
        return QStringLiteral("its modifier byte is 255 (all six modifiers, NumLock and a Windows "
                              "key at once), which the keypad takes for the end of the macro.");
    }
    return {};
}

std::optional<StrokeFault> StrokeLineFault(QStringView line) {
    const std::variant<KeyStroke, StrokeFault> stroke = parseStroke(line);
    const StrokeFault* fault = std::get_if<StrokeFault>(&stroke);
    return fault != nullptr ? std::optional(*fault) : std::nullopt;
}

void BuildProgRecord(const QStringList& keyNumLines, std::uint8_t Key_No,
                     ProgRecordBytes& Prog_Record) {
    // The count is checked before any parsing, so a too-long macro throws with Prog_Record
    // untouched.
    if (keyNumLines.size() > kMaxStrokes) {
        throw StrokeLimitError(
            QStringLiteral("The macro of key slot %1 has %2 keystrokes; a key holds at most %3.")
                .arg(Key_No)
                .arg(keyNumLines.size())
                .arg(kMaxStrokes));
    }
    // Unused stroke bytes stay 0. Building here rather than in Prog_Record keeps the record
    // unchanged when a later line throws.
    std::array<std::uint8_t, kRecordStrokeBytes> strokes{};
    std::size_t next = 0;
    for (int i = 0; i < keyNumLines.size(); ++i) {
        const std::variant<KeyStroke, StrokeFault> stroke = parseStroke(keyNumLines[i]);
        if (const StrokeFault* fault = std::get_if<StrokeFault>(&stroke)) {
            throw StrokeLineError(*fault, i, keyNumLines[i]);
        }
        strokes[next++] = std::get<KeyStroke>(stroke).modifier;
        strokes[next++] = std::get<KeyStroke>(stroke).usage;
    }
    // With all 30 strokes the 60 bytes are full and no terminator is written. With 2 strokes, next
    // is 4 and byte 4 becomes 0xFF.
    if (next < kRecordStrokeBytes) {
        strokes[next] = kStrokeTerminator;
    }
    // The sum runs over all 60 stroke bytes, modulo 256, including the terminator. For example
    // strokes 02 04 then FF give 0x105, stored as 0x05.
    const std::uint8_t checksum = std::accumulate(
        strokes.begin(), strokes.end(), std::uint8_t{0},
        [](std::uint8_t sum, std::uint8_t byte) { return static_cast<std::uint8_t>(sum + byte); });

    Prog_Record[kRecordHeaderOffset] = kRecordHeader;
    Prog_Record[kRecordSlotOffset] = Key_No;
    std::copy(strokes.begin(), strokes.end(), Prog_Record.begin() + kRecordStrokesOffset);
    Prog_Record[kRecordChecksumOffset] = checksum;
}

std::vector<std::uint8_t> BuildOutputReport(const ProgRecordBytes& Prog_Record, ReportWindow window,
                                            std::uint32_t Out_Len) {
    // Bytes the window does not fill stay 0, and so does byte 0, the report ID.
    std::vector<std::uint8_t> report(Out_Len, 0);
    if (report.empty()) {
        return report; // not even the report ID byte
    }
    // The second window starts 32 bytes in, so report byte i takes record byte 32 + i.
    const std::size_t windowStart = window == ReportWindow::First ? 0 : kReportWindowBytes;
    // Out_Len 65 carries the full 32 bytes, while Out_Len 9 carries 8. The empty case returned
    // above, so Out_Len - 1 cannot wrap.
    const std::size_t carried = std::min<std::size_t>(Out_Len - 1, kReportWindowBytes);
    // Both sides skip their byte 0: the report ID, and the record's unused offset 0 or the byte
    // before the second window.
    std::copy_n(Prog_Record.begin() + windowStart + 1, carried, report.begin() + 1);
    return report;
}
