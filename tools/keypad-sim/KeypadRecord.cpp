/*
 * Checks and decodes a programming record that arrives as two keypad output reports. Assemble
 * drops each report's ID byte and puts the two data windows back to back from offset 1, so the
 * record offsets line up with ProgRecord.h. DecodeRecord runs its checks in a fixed order and
 * stops at the first failure, returning a readable reason in place of the macro. DescribeMacro and
 * HexBytes turn a stored macro or raw bytes into text for output lines and the event log.
 */
#include "tools/keypad-sim/KeypadRecord.h"

#include "device/StrokeNameTable.h"

#include <numeric>

namespace {

// The record: the two reports' data bytes follow each other from offset 1 on.
static_assert(std::tuple_size_v<ProgRecordBytes> == 1 + 2 * kReportWindowBytes);

ProgRecordBytes Assemble(const KeypadReport& first, const KeypadReport& second) {
    // Value-initialised, so record[0], which no report fills, stays 0.
    ProgRecordBytes record{};
    for (std::size_t i = 1; i < kKeypadReportBytes; ++i) {
        record[i] = first[i];
        // With 32-byte windows, i runs 1..32: the first report fills record[1..32] and the second
        // fills record[33..64].
        record[kKeypadReportBytes - 1 + i] = second[i];
    }
    return record;
}

} // namespace

bool BeginsRecord(const KeypadReport& report) {
    // Only the ID and the header are checked here; the slot and everything else wait for
    // DecodeRecord.
    return report[0] == 0 && report[kRecordHeaderOffset] == kRecordHeader;
}

RecordCheck DecodeRecord(const KeypadReport& first, const KeypadReport& second) {
    if (first[0] != 0 || second[0] != 0) {
        return {std::nullopt, "report ID is not 0"};
    }
    const ProgRecordBytes record = Assemble(first, second);
    if (record[kRecordHeaderOffset] != kRecordHeader) {
        return {std::nullopt, "header is 0x" + HexByte(record[kRecordHeaderOffset]) + ", not 0x55"};
    }
    const int slot = record[kRecordSlotOffset];
    // The slot is one unsigned byte, so only the upper bound can fail.
    if (slot > kHighestKeypadSlot) {
        return {std::nullopt, "slot " + std::to_string(slot) + " does not exist"};
    }
    KeypadMacro macro{slot, {}};
    std::size_t offset = kRecordStrokesOffset;
    // A terminator is looked for only where a stroke would start, since each stroke is a modifier
    // byte followed by a usage byte. When no terminator is found, the loop ends at
    // kRecordPadOffset with every stroke position filled.
    for (; offset < kRecordPadOffset && record[offset] != kStrokeTerminator; offset += 2) {
        macro.strokes.push_back(KeyStroke{record[offset], record[offset + 1]});
    }
    // Past the terminator (if any), up to the checksum, every byte is 0.
    const bool terminated = offset < kRecordPadOffset;
    // When the record is terminated, the terminator byte itself is skipped, but the byte after it
    // must still be 0.
    for (std::size_t rest = terminated ? offset + 1 : offset; rest < kRecordChecksumOffset;
         ++rest) {
        if (record[rest] != 0) {
            return {std::nullopt, "byte " + std::to_string(rest) + " after the last stroke is 0x" +
                                      HexByte(record[rest]) + ", not 0"};
        }
    }
    const auto strokeArea = std::span(record).subspan(kRecordStrokesOffset, kRecordStrokeBytes);
    // The sum is unsigned and the cast keeps its low byte, so a stroke area adding up to 500
    // (0x1F4) must carry the checksum 0xF4.
    const auto checksum =
        static_cast<std::uint8_t>(std::accumulate(strokeArea.begin(), strokeArea.end(), 0U));
    if (record[kRecordChecksumOffset] != checksum) {
        return {std::nullopt, "checksum is 0x" + HexByte(record[kRecordChecksumOffset]) +
                                  ", the strokes add up to 0x" + HexByte(checksum)};
    }
    // The empty problem string marks success.
    return {std::move(macro), {}};
}

std::string DescribeMacro(const KeypadMacro& macro) {
    std::string text = "slot " + std::to_string(macro.slot) + ":";
    if (macro.strokes.empty()) {
        return text + " no strokes";
    }
    return text + " " + StrokeNamesWithBytes(macro.strokes);
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    // An empty span gives an empty string.
    for (const std::uint8_t byte : bytes) {
        text += HexByte(byte);
    }
    return text;
}
