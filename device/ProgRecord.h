#pragma once

#include "platform/Errors.h"
#include "state/SharedState.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The programming record gives one keypad key its macro: 0x55, the slot number, 30 stroke
// slots of two bytes (modifier byte, HID keyboard usage) and the checksum of the stroke area.
using ProgRecordBytes = decltype(SharedState::Prog_Record);

inline constexpr int kMaxStrokes = 30; // stroke slots of the record

// Layout of the record, in byte offsets. Offset 0 is the report ID position and offset 63 a
// pad byte; both stay 0.
inline constexpr std::uint8_t kRecordHeader = 0x55;
inline constexpr std::uint8_t kStrokeTerminator = 0xFF; // in a modifier position: no more strokes
inline constexpr std::size_t kRecordHeaderOffset = 1;
inline constexpr std::size_t kRecordSlotOffset = 2;
inline constexpr std::size_t kRecordStrokesOffset = 3;
inline constexpr std::size_t kRecordStrokeBytes = 2 * kMaxStrokes;
inline constexpr std::size_t kRecordPadOffset = kRecordStrokesOffset + kRecordStrokeBytes;
inline constexpr std::size_t kRecordChecksumOffset = kRecordPadOffset + 1;
static_assert(kRecordChecksumOffset + 1 == kProgRecordBytes);
// Each output report carries a window of this many record bytes after its report ID byte.
inline constexpr std::size_t kReportWindowBytes = 32;

// A macro with more strokes than the record holds (a KeyNum slot file edited by hand).
class StrokeLimitError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// Why a KeyNum line cannot go into the record.
enum class StrokeFault {
    NotAStroke, // its two fields are not both decimal integers (only a file edited by hand)
    Terminator, // its modifier byte is the terminator 0xFF, which ends the macro there
};

// A KeyNum line that cannot go into the record; the message names the stroke and why.
class StrokeLineError : public PlatformError {
public:
    StrokeLineError(StrokeFault fault, int index, const QString& line);
    StrokeFault fault() const { return m_fault; }
    int index() const { return m_index; } // from 0, in list order

private:
    StrokeFault m_fault;
    int m_index;
};

// What is wrong with one KeyNum line for the record, or nullopt when it fits.
std::optional<StrokeFault> StrokeLineFault(QStringView line);

// Why a stroke with that fault cannot be programmed, as a sentence for the user.
QString StrokeFaultReason(StrokeFault fault);

// Builds the record of slot `Key_No` from its KeyNum lines ("modifier,usage", decimal, each
// field cut to its low 8 bits) into `Prog_Record`: offsets 1 to 62 and 64 are rewritten,
// 0 and 63 are left as they are. With fewer than kMaxStrokes strokes the slot after the last
// one starts with the terminator 0xFF. Throws StrokeLimitError for more than kMaxStrokes lines
// and StrokeLineError for the first line that does not fit (see StrokeLineFault); then
// `Prog_Record` is left unchanged.
void BuildProgRecord(const QStringList& keyNumLines, std::uint8_t Key_No,
                     ProgRecordBytes& Prog_Record);

// The record travels in two output reports, each carrying a 32-byte window of it.
enum class ReportWindow : std::uint8_t {
    First,  // record bytes 1 to 32: header, slot, strokes 1 to 15
    Second, // record bytes 33 to 64: strokes 16 to 30, a zero byte, the checksum
};

// The output report of `Out_Len` bytes for one window: byte 0 is the report ID 0, byte i
// (1 <= i <= 32) is byte i of the window, bytes past the window are 0. A report shorter than
// 33 bytes carries only the first Out_Len - 1 bytes of its window; one of 0 bytes is empty.
std::vector<std::uint8_t> BuildOutputReport(const ProgRecordBytes& Prog_Record, ReportWindow window,
                                            std::uint32_t Out_Len);
