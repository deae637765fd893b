/*
 * Tests the HID report-descriptor parser. For each top-level collection, in descriptor order, it
 * yields the usage page, the usage and the output and input report lengths; for a malformed
 * descriptor it yields no value. Sample descriptors and short hex descriptors cover usage pages,
 * nested collections, push and pop, long items and the length limit. A fixed-seed loop then
 * mutates the samples or makes random bytes, and requires every parse that succeeds to stay within
 * kMaxReportBytes.
 */
#include "DeviceTestSupport.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include "device/ReportDescriptor.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>

// Page and usage print in hex and the byte counts in decimal, so a failed comparison reads like
// {page 0xc, usage 0x1, output 33 bytes, input 9 bytes}.
void PrintTo(const HidCollectionCaps& caps, std::ostream* out) {
    *out << std::hex << "{page 0x" << caps.usagePage << ", usage 0x" << caps.usage << std::dec
         << ", output " << caps.outputReportBytes << " bytes, input " << caps.inputReportBytes
         << " bytes}";
}

namespace {

struct ValidCase {
    const char* name;
    std::vector<std::uint8_t> descriptor;
    // Each entry is listed as page, usage, output bytes, input bytes; a case giving only three
    // values leaves the input length at the member's default.
    std::vector<HidCollectionCaps> expected;
};

void PrintTo(const ValidCase& test, std::ostream* out) {
    *out << test.name;
}

class ParsesDescriptor : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ParsesDescriptor, IntoItsTopLevelCollections) {
    const auto collections = ParseReportDescriptor(GetParam().descriptor);
    // ASSERT stops the test here, because dereferencing an empty optional on the next line would
    // be undefined behaviour.
    ASSERT_TRUE(collections.has_value());
    EXPECT_EQ(*collections, GetParam().expected);
}

// A nonzero length counts one byte ahead of the fields. For example, three 4-bit fields round up
// to two bytes and give 3, and the mouse's one byte of buttons and padding plus X and Y give 4. A
// collection without fields in a direction gives 0 for it, as MediaKeys shows for output.
INSTANTIATE_TEST_SUITE_P(
    RealAndCraftedDescriptors, ParsesDescriptor,
    ::testing::Values(
        ValidCase{"Keypad", SampleDescriptors::keypad(), {{0x000C, 0x0001, 33, 9}}},
        // 5 LED bits and 3 padding bits: one byte.
        ValidCase{"BootKeyboard", SampleDescriptors::bootKeyboard(), {{0x0001, 0x0006, 2, 9}}},
        // 3 button bits, 5 padding bits, X and Y.
        ValidCase{"BootMouse", SampleDescriptors::bootMouse(), {{0x0001, 0x0002, 0, 4}}},
        ValidCase{"MediaKeys", SampleDescriptors::mediaKeys(), {{0x000C, 0x0001, 0, 3}}},
        ValidCase{"VendorLargestReportIdWins",
                  SampleDescriptors::vendorWithReportIds(),
                  {{0xFF00, 0x0001, 64, 17}}},
        ValidCase{"VendorWithoutReportIds",
                  SampleDescriptors::vendorWithoutReportIds(),
                  {{0xFF00, 0x0001, 65, 65}}},
        ValidCase{"CollectionsInDescriptorOrder",
                  Join({SampleDescriptors::bootKeyboard(), SampleDescriptors::bootMouse(),
                        SampleDescriptors::keypad()}),
                  {{0x0001, 0x0006, 2, 9}, {0x0001, 0x0002, 0, 4}, {0x000C, 0x0001, 33, 9}}},
        // Three 4-bit fields round up to two bytes.
        ValidCase{"PartialByteRoundsUp",
                  Hex("05 0C 09 01 A1 01 75 04 95 03 91 02 C0"),
                  {{0x000C, 0x0001, 3}}},
        ValidCase{"NestedCollectionCountsForItsTopLevelCollection",
                  Hex("05 0C 09 01 A1 01 75 08 95 02 91 02 A1 02 95 03 91 02 C0 C0"),
                  {{0x000C, 0x0001, 6}}},
        ValidCase{"FourByteUsageCarriesItsPage",
                  Hex("05 01 0B 01 00 0C 00 A1 01 C0"),
                  {{0x000C, 0x0001, 0}}},
        // A short usage takes the page in effect at the Collection item...
        ValidCase{"UsagePageAfterTheUsage", Hex("09 01 05 0C A1 01 C0"), {{0x000C, 0x0001, 0}}},
        ValidCase{"UsagePageChangedAfterTheUsage",
                  Hex("05 01 09 01 05 0C A1 01 C0"),
                  {{0x000C, 0x0001, 0}}},
        // ...unless a later usage has that page already, where the kernel stops completing.
        ValidCase{"LaterUsageOfTheCurrentPage",
                  Hex("05 01 09 02 05 0C 09 01 A1 01 C0"),
                  {{0x0001, 0x0002, 0}}},
        ValidCase{"FirstUsageNamesTheCollection",
                  Hex("05 0C 09 01 09 02 A1 01 C0"),
                  {{0x000C, 0x0001, 0}}},
        ValidCase{"PopRestoresPageAndReportSize",
                  Hex("05 0C 75 08 95 04 A4 05 01 75 01 95 03 B4 09 01 A1 01 91 02 C0"),
                  {{0x000C, 0x0001, 5}}},
        ValidCase{
            "LongItemSkipped", Hex("FE 02 10 AA BB 05 0C 09 01 A1 01 C0"), {{0x000C, 0x0001, 0}}},
        ValidCase{"PhysicalCollectionIsNoTopLevelCollection",
                  Hex("05 0C 09 01 A1 00 75 08 95 01 91 02 C0"),
                  {}},
        ValidCase{"LargestReport",
                  Hex("05 0C 09 01 A1 01 75 08 96 FE FF 91 02 C0"),
                  {{0x000C, 0x0001, kMaxReportBytes}}},
        ValidCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
    const char* name;
    std::vector<std::uint8_t> descriptor;
};

void PrintTo(const MalformedCase& test, std::ostream* out) {
    *out << test.name;
}

class RejectsDescriptor : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RejectsDescriptor, AsMalformed) {
    EXPECT_FALSE(ParseReportDescriptor(GetParam().descriptor).has_value());
}

// ReportPastLengthLimit differs from LargestReport only in its count, one higher, which puts the
// output length past kMaxReportBytes. HugeFieldSizeAndCount must be rejected rather than yield a
// length.
INSTANTIATE_TEST_SUITE_P(
    MalformedDescriptors, RejectsDescriptor,
    ::testing::Values(
        MalformedCase{"TruncatedShortItem", Hex("05 0C 09")},
        MalformedCase{"TruncatedFourByteItem", Hex("05 0C 0B 01 00")},
        MalformedCase{"TruncatedLongItemHeader", Hex("FE 05")},
        MalformedCase{"TruncatedLongItemData", Hex("FE 04 00 01 02")},
        MalformedCase{"EndCollectionWithoutCollection", Hex("05 0C 09 01 A1 01 C0 C0")},
        MalformedCase{"CollectionLeftOpen", Hex("05 0C 09 01 A1 01 A1 02 C0")},
        MalformedCase{"PopWithoutPush", Hex("A4 B4 B4")},
        MalformedCase{"ReportIdZero", Hex("85 00")},
        MalformedCase{"ReportIdAboveOneByte", Hex("86 00 01")},
        MalformedCase{"ReportPastLengthLimit", Hex("05 0C 09 01 A1 01 75 08 96 FF FF 91 02 C0")},
        MalformedCase{"HugeFieldSizeAndCount",
                      Hex("05 0C 09 01 A1 01 77 FF FF FF FF 97 FF FF FF FF 91 02 91 02 C0")}),
    [](const auto& info) { return std::string(info.param.name); });

// Mutated and random descriptors never crash the parser (run under the sanitizers, never
// read out of bounds) and never yield a length past the limit.
TEST(ReportDescriptorRobustness, SurvivesMutatedAndRandomBytes) {
    const std::vector<std::vector<std::uint8_t>> seeds{
        SampleDescriptors::keypad(), SampleDescriptors::bootKeyboard(),
        SampleDescriptors::bootMouse(), SampleDescriptors::vendorWithReportIds()};
    constexpr unsigned kSeed = 20240611; // fixed: every run sees the same bytes
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> byteValue(0, 0xFF);
    constexpr int kRounds = 20000;
    for (int round = 0; round < kRounds; ++round) {
        // Seeds are taken in turn, and the number of mutations cycles from one to four with the
        // round number.
        std::vector<std::uint8_t> bytes = seeds[round % seeds.size()];
        const int mutations = 1 + round % 4;
        for (int i = 0; i < mutations; ++i) {
            // The position runs up to the size inclusive, so an insertion can append and a
            // truncation can keep every byte; an overwrite at that end position is skipped.
            const std::size_t at = random() % (bytes.size() + 1);
            switch (random() % 4) {
            case 0:
                if (at < bytes.size()) {
                    bytes[at] = static_cast<std::uint8_t>(byteValue(random));
                }
                break;
            case 1:
                bytes.resize(at);
                break;
            case 2:
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint8_t>(byteValue(random)));
                break;
            default:
                // This replaces the whole descriptor with 0 to 63 random bytes, which includes
                // empty input.
                bytes.assign(random() % 64, 0);
                for (auto& byte : bytes) {
                    byte = static_cast<std::uint8_t>(byteValue(random));
                }
            }
        }
        // A rejected descriptor passes; only lengths from a successful parse are bounded. Under
        // the fixed seed, the round number in the message is enough to rebuild the failing bytes.
        if (const auto collections = ParseReportDescriptor(bytes)) {
            for (const HidCollectionCaps& caps : *collections) {
                ASSERT_LE(caps.outputReportBytes, kMaxReportBytes) << "round " << round;
                ASSERT_LE(caps.inputReportBytes, kMaxReportBytes) << "round " << round;
            }
        }
    }
}

} // namespace
