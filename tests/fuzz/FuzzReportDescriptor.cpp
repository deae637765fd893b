// Fuzz target: the HID report-descriptor parser, which reads what a device supplies.

#include "device/ReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto collections = ParseReportDescriptor(std::span(data, size));
    if (collections) {
        for (const HidCollectionCaps& caps : *collections) {
            if (caps.outputReportBytes > kMaxReportBytes) {
                std::abort();
            }
        }
    }
    return 0;
}
