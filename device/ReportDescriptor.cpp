#include "device/ReportDescriptor.h"

#include <algorithm>
#include <map>

namespace {

// Item prefix layout: bits 0-1 data size code, bits 2-3 type, bits 4-7 tag.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::size_t kLongItemHeaderBytes = 3; // prefix, data size, long tag
constexpr std::uint8_t kSizeCodeMask = 0x03;
constexpr std::uint8_t kSizeCodeFourBytes = 3;
constexpr int kTypeShift = 2;
constexpr std::uint8_t kTypeMask = 0x03;
constexpr int kTagShift = 4;

enum class ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

enum MainTag : std::uint8_t {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kEndCollection = 0xC,
};
enum GlobalTag : std::uint8_t {
    kUsagePage = 0x0,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};
enum LocalTag : std::uint8_t { kUsage = 0x0 };

constexpr std::uint32_t kApplicationCollection = 0x01;
constexpr std::uint32_t kMaxReportId = 0xFF;
constexpr int kUsagePageShift = 16; // a four-byte usage carries its page in the high half
constexpr std::uint32_t kUsageIdMask = 0xFFFF;
constexpr std::size_t kExtendedUsageBytes = 4; // a usage of four bytes names its own page
constexpr std::uint64_t kBitsPerByte = 8;
constexpr std::uint64_t kMaxReportDataBits = (kMaxReportBytes - 1) * kBitsPerByte;

struct GlobalState {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;  // bits per field
    std::uint32_t reportCount = 0; // fields per item
    std::uint32_t reportId = 0;    // 0 while the device uses no report IDs
};

enum class ReportKind : std::uint8_t { Input, Output };

// Bits of each report ID of one kind.
using ReportBits = std::map<std::uint32_t, std::uint64_t>;

// A top-level collection being read: its identity and the bits of each report.
struct OpenApplication {
    HidCollectionCaps caps;
    ReportBits inputBits;
    ReportBits outputBits;

    ReportBits& bitsOf(ReportKind kind) {
        return kind == ReportKind::Input ? inputBits : outputBits;
    }
};

// A Usage item since the last main item: the usage with its page in the high half.
struct LocalUsage {
    std::uint32_t usage = 0;
    bool extended = false; // four bytes: the item gave the page itself
};

// Report length in bytes of the largest report, report ID byte included; 0 for none.
std::uint32_t LargestReportBytes(const ReportBits& bitsByReportId) {
    if (bitsByReportId.empty()) {
        return 0;
    }
    std::uint64_t largestBits = 0;
    for (const auto& [reportId, bits] : bitsByReportId) {
        largestBits = std::max(largestBits, bits);
    }
    const std::uint64_t dataBytes = (largestBits + kBitsPerByte - 1) / kBitsPerByte;
    return static_cast<std::uint32_t>(dataBytes + 1);
}

class DescriptorParser {
public:
    explicit DescriptorParser(std::span<const std::uint8_t> descriptor) : m_data(descriptor) {}

    std::optional<std::vector<HidCollectionCaps>> run() {
        std::size_t pos = 0;
        while (pos < m_data.size()) {
            const std::uint8_t prefix = m_data[pos];
            if (prefix == kLongItemPrefix) {
                // Long items carry nothing this parser needs; only their length matters.
                if (m_data.size() - pos < kLongItemHeaderBytes) {
                    return std::nullopt;
                }
                const std::size_t itemBytes = kLongItemHeaderBytes + m_data[pos + 1];
                if (m_data.size() - pos < itemBytes) {
                    return std::nullopt;
                }
                pos += itemBytes;
                continue;
            }
            const std::uint8_t sizeCode = prefix & kSizeCodeMask;
            const std::size_t dataBytes = sizeCode == kSizeCodeFourBytes ? 4 : sizeCode;
            if (m_data.size() - pos - 1 < dataBytes) {
                return std::nullopt;
            }
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < dataBytes; ++i) {
                value |= static_cast<std::uint32_t>(m_data[pos + 1 + i]) << (8 * i);
            }
            const auto type = static_cast<ItemType>((prefix >> kTypeShift) & kTypeMask);
            const std::uint8_t tag = prefix >> kTagShift;
            if (!apply(type, tag, value, dataBytes)) {
                return std::nullopt;
            }
            pos += 1 + dataBytes;
        }
        if (!m_collectionTypes.empty()) {
            return std::nullopt;
        }
        return std::move(m_collections);
    }

private:
    bool apply(ItemType type, std::uint8_t tag, std::uint32_t value, std::size_t dataBytes) {
        switch (type) {
        case ItemType::Main:
            return applyMain(tag, value);
        case ItemType::Global:
            return applyGlobal(tag, value);
        case ItemType::Local:
            if (tag == kUsage) {
                const bool extended = dataBytes == kExtendedUsageBytes;
                m_usages.push_back(LocalUsage{
                    extended ? value : (m_global.usagePage << kUsagePageShift) | value, extended});
            }
            return true;
        case ItemType::Reserved:
            return true;
        }
        return true;
    }

    // The kernel's HID core gives the short usages read since the last main item the page in
    // effect at the main item: from the last usage backwards, until one that has that page
    // already.
    void completeUsagePages() {
        for (auto usage = m_usages.rbegin(); usage != m_usages.rend(); ++usage) {
            if (usage->extended) {
                continue;
            }
            if (usage->usage >> kUsagePageShift == m_global.usagePage) {
                break;
            }
            usage->usage = (m_global.usagePage << kUsagePageShift) | (usage->usage & kUsageIdMask);
        }
    }

    bool applyMain(std::uint8_t tag, std::uint32_t value) {
        completeUsagePages();
        bool wellFormed = true;
        switch (tag) {
        case kCollection:
            if (m_collectionTypes.empty() && value == kApplicationCollection) {
                const std::uint32_t usage = m_usages.empty() ? m_global.usagePage << kUsagePageShift
                                                             : m_usages.front().usage;
                HidCollectionCaps caps;
                caps.usagePage = static_cast<std::uint16_t>(usage >> kUsagePageShift);
                caps.usage = static_cast<std::uint16_t>(usage & kUsageIdMask);
                m_application = OpenApplication{caps, {}, {}};
            }
            m_collectionTypes.push_back(value);
            break;
        case kEndCollection:
            if (m_collectionTypes.empty()) {
                return false;
            }
            m_collectionTypes.pop_back();
            if (m_collectionTypes.empty() && m_application) {
                closeApplication();
            }
            break;
        case kInput:
            wellFormed = addReportBits(ReportKind::Input);
            break;
        case kOutput:
            wellFormed = addReportBits(ReportKind::Output);
            break;
        default:
            break;
        }
        m_usages.clear(); // local items apply to one main item only
        return wellFormed;
    }

    bool applyGlobal(std::uint8_t tag, std::uint32_t value) {
        switch (tag) {
        case kUsagePage:
            m_global.usagePage = value & kUsageIdMask;
            break;
        case kReportSize:
            m_global.reportSize = value;
            break;
        case kReportCount:
            m_global.reportCount = value;
            break;
        case kReportId:
            if (value == 0 || value > kMaxReportId) {
                return false;
            }
            m_global.reportId = value;
            break;
        case kPush:
            m_globalStack.push_back(m_global);
            break;
        case kPop:
            if (m_globalStack.empty()) {
                return false;
            }
            m_global = m_globalStack.back();
            m_globalStack.pop_back();
            break;
        default:
            break;
        }
        return true;
    }

    // Report fields outside every top-level collection belong to no collection's report.
    bool addReportBits(ReportKind kind) {
        if (!m_application) {
            return true;
        }
        std::uint64_t& bits = m_application->bitsOf(kind)[m_global.reportId];
        // Each factor is below 2^32 and `bits` is capped, so the sum cannot overflow.
        bits += static_cast<std::uint64_t>(m_global.reportSize) * m_global.reportCount;
        return bits <= kMaxReportDataBits;
    }

    void closeApplication() {
        HidCollectionCaps caps = m_application->caps;
        caps.inputReportBytes = LargestReportBytes(m_application->inputBits);
        caps.outputReportBytes = LargestReportBytes(m_application->outputBits);
        m_collections.push_back(caps);
        m_application.reset();
    }

    std::span<const std::uint8_t> m_data;
    GlobalState m_global;
    std::vector<GlobalState> m_globalStack;
    std::vector<std::uint32_t> m_collectionTypes; // open collections, outermost first
    std::vector<LocalUsage> m_usages;             // usages since the last main item
    std::optional<OpenApplication> m_application; // top-level collection being read
    std::vector<HidCollectionCaps> m_collections;
};

} // namespace

std::optional<std::vector<HidCollectionCaps>>
ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
    return DescriptorParser(descriptor).run();
}
