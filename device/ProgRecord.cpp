#include "device/ProgRecord.h"

#include "platform/RunTime.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

constexpr std::uint8_t kLowByteMask = 0xFF;

std::uint8_t LowByte(QStringView field) {
    return static_cast<std::uint8_t>(StrToInt(field) & kLowByteMask);
}

} // namespace

void BuildProgRecord(const QStringList& keyNumLines, std::uint8_t Key_No,
                     ProgRecordBytes& Prog_Record) {
    if (keyNumLines.size() > kMaxStrokes) {
        throw StrokeLimitError(
            QStringLiteral("The macro of key slot %1 has %2 keystrokes; a key holds at most %3.")
                .arg(Key_No)
                .arg(keyNumLines.size())
                .arg(kMaxStrokes));
    }
    std::array<std::uint8_t, kRecordStrokeBytes> strokes{};
    std::size_t next = 0;
    for (const QString& line : keyNumLines) {
        const qsizetype comma = line.indexOf(u',');
        const QStringView modifierField =
            comma < 0 ? QStringView(line) : QStringView(line).left(comma);
        const QStringView usageField = comma < 0 ? QStringView() : QStringView(line).mid(comma + 1);
        strokes[next++] = LowByte(modifierField);
        strokes[next++] = LowByte(usageField);
    }
    if (next < kRecordStrokeBytes) {
        strokes[next] = kStrokeTerminator;
    }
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
    std::vector<std::uint8_t> report(Out_Len, 0);
    const std::size_t windowStart = window == ReportWindow::First ? 0 : kReportWindowBytes;
    const std::size_t carried =
        std::min<std::size_t>(Out_Len == 0 ? 0 : Out_Len - 1, kReportWindowBytes);
    std::copy_n(Prog_Record.begin() + windowStart + 1, carried, report.begin() + 1);
    return report;
}
