#pragma once

// The keypad's side of a programming record: the two output reports that carry it, checked
// and decoded as the keypad stores a macro, and a readable form of what it stored.

#include "device/KeyStroke.h"
#include "device/ProgRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One output report as it arrives at the keypad: the report ID byte (always 0, the keypad
// has no numbered reports) and 32 data bytes.
inline constexpr std::size_t kKeypadReportBytes = 1 + kReportWindowBytes;
using KeypadReport = std::array<std::uint8_t, kKeypadReportBytes>;

inline constexpr int kHighestKeypadSlot = 43;

struct KeypadMacro {
    int slot = 0;
    std::vector<KeyStroke> strokes;
    bool operator==(const KeypadMacro&) const = default;
};

// The result of checking a record: the macro, or why the keypad refuses the record.
struct RecordCheck {
    std::optional<KeypadMacro> macro;
    std::string problem; // empty when `macro` holds the record
};

// True when `report` can be the first report of a record: report ID 0 and the header.
bool BeginsRecord(const KeypadReport& report);

// Checks and decodes the record carried by `first` and `second`: report IDs 0, the header, a
// slot from 0 to kHighestKeypadSlot, strokes up to the terminator (30 strokes carry none),
// zeros after the terminator and before the checksum, and the checksum, which is the sum of
// the 60 bytes of the stroke area modulo 256. The first failed check is reported.
RecordCheck DecodeRecord(const KeypadReport& first, const KeypadReport& second);

// "slot 8: LShift+A (02 04), B (00 05)" (see StrokeNamesWithBytes); "slot 8: no strokes" for an
// empty macro.
std::string DescribeMacro(const KeypadMacro& macro);

// Upper-case hexadecimal, two digits a byte, without separators.
std::string HexBytes(std::span<const std::uint8_t> bytes);
