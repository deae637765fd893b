#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the search needs to know of one top-level collection of a HID device.
struct HidCollectionCaps {
    // The collection's usage: its first Usage item. A Usage of one or two bytes takes the
    // Usage Page in effect when the Collection item is read, as the kernel's HID core reads it.
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Length in bytes of the collection's largest output report, rounded up to whole bytes,
    // plus one byte for the report ID (also when the device uses no report IDs); 0 when the
    // collection has no output report.
    std::uint32_t outputReportBytes = 0;
    // The same for the collection's input reports.
    std::uint32_t inputReportBytes = 0;

    bool operator==(const HidCollectionCaps&) const = default;
};

// Largest report length the parser accepts, report ID byte included: output report lengths
// are 16-bit quantities in HID capabilities.
inline constexpr std::uint32_t kMaxReportBytes = 0xFFFF;

// Parses a HID report descriptor as the device supplies it. The descriptor is untrusted: every
// read is bounds-checked. Returns the top-level collections (application collections at depth
// 0) in descriptor order, or nullopt when the descriptor is malformed: an item cut off by the
// end of the data, an End Collection or Pop without its opening item, a collection left open,
// report ID 0 or above 255, or a report longer than kMaxReportBytes. Long items, reserved
// items and unknown tags are skipped.
std::optional<std::vector<HidCollectionCaps>>
ParseReportDescriptor(std::span<const std::uint8_t> descriptor);
