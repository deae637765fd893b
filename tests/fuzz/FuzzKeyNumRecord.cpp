// Fuzz target: from a KeyNum file's bytes to the programming record and its output reports.
// The first input byte gives the output report length. A record is built exactly when every
// line fits; a refusal names a line that does not; a built record holds what its lines say.

#include "device/ProgRecord.h"
#include "platform/TStrings.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace {

constexpr std::uint32_t kLongestReport = 64; // longer than the record, to reach past it

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool allLinesFit(const QStringList& lines) {
    return lines.size() <= kMaxStrokes &&
           std::none_of(lines.begin(), lines.end(),
                        [](const QString& line) { return StrokeLineFault(line).has_value(); });
}

void checkRecord(const QStringList& lines, const ProgRecordBytes& record) {
    require(record[kRecordHeaderOffset] == kRecordHeader);
    const auto strokes = record.begin() + kRecordStrokesOffset;
    const std::uint8_t checksum = std::accumulate(
        strokes, strokes + kRecordStrokeBytes, std::uint8_t{0},
        [](std::uint8_t sum, std::uint8_t byte) { return static_cast<std::uint8_t>(sum + byte); });
    require(record[kRecordChecksumOffset] == checksum);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        require(strokes[2 * i] != kStrokeTerminator);
    }
    if (lines.size() < kMaxStrokes) {
        require(strokes[2 * lines.size()] == kStrokeTerminator);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint32_t outLen = data[0] % (kLongestReport + 1);
    TextEncoding encoding = TextEncoding::Ansi;
    const QStringList lines = TStrings::SplitLines(TStrings::DecodeFileText(
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)),
        encoding));

    ProgRecordBytes record{};
    bool built = false;
    try {
        BuildProgRecord(lines, 1, record);
        built = true;
    } catch (const StrokeLineError& error) {
        require(error.index() >= 0 && error.index() < lines.size());
        require(StrokeLineFault(lines[error.index()]) == error.fault());
    } catch (const StrokeLimitError&) {
        require(lines.size() > kMaxStrokes);
    }
    require(built == allLinesFit(lines));
    if (built) {
        checkRecord(lines, record);
    }
    for (const ReportWindow window : {ReportWindow::First, ReportWindow::Second}) {
        require(BuildOutputReport(record, window, outLen).size() == outLen);
    }
    return 0;
}
