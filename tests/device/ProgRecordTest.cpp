/*
 * Tests turning macro lines of the form "modifier,key" into a slot's programming record, and
 * cutting that record into the keypad's two output reports. Each build starts from a record
 * already filled by a full-length macro, so any bytes a shorter build leaves behind show up in the
 * reports. Parameterized cases compare both reports byte for byte. Rejected lines and too many
 * strokes must throw and leave the record untouched. A last test follows the report length from
 * zero bytes to more than a window holds.
 */
#include "DeviceTestSupport.h"

#include "device/ProgRecord.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A keypad report is one report-ID byte followed by a 32-byte window of the record, as the 40-byte
// length case below shows.
constexpr std::uint32_t kKeypadReportBytes = 33;

QStringList Lines(const QString& line, int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << line;
    }
    return lines;
}

// A record as a full earlier macro left it, so that a build leaving old bytes behind shows.
ProgRecordBytes RecordOfEarlierMacro() {
    ProgRecordBytes record{};
    // This puts modifier 7 and key 30 in every stroke position, so a later build that fails to
    // clear unused positions shows nonzero bytes where zeros are expected.
    BuildProgRecord(Lines("7,30", kMaxStrokes), 43, record);
    return record;
}

struct RecordCase {
    const char* name;
    QStringList keyNumLines;
    std::uint8_t slot;
    std::vector<std::uint8_t> firstReport;
    std::vector<std::uint8_t> secondReport;
};

void PrintTo(const RecordCase& test, std::ostream* out) {
    *out << test.name;
}

class BuildsRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(BuildsRecord, IntoItsTwoReports) {
    const RecordCase& test = GetParam();
    // Starting from the earlier macro's bytes checks that the build clears positions the new macro
    // does not use; for example, EmptyMacro's 29 zeros would otherwise differ.
    ProgRecordBytes record = RecordOfEarlierMacro();
    BuildProgRecord(test.keyNumLines, test.slot, record);
    EXPECT_EQ(BuildOutputReport(record, ReportWindow::First, kKeypadReportBytes), test.firstReport);
    EXPECT_EQ(BuildOutputReport(record, ReportWindow::Second, kKeypadReportBytes),
              test.secondReport);
}

const std::vector<std::uint8_t> kZero = Hex("00");

// The first report is the zero ID byte, 55, the slot, then a modifier and key byte per stroke,
// with FF after the last stroke. Slot 43 shows as 2B and "128,89" as 80 59, so both fields are
// read as decimal. Fields are cut to eight bits: 256 gives 00, 260 gives 04 and -255 gives 01.
// Fifteen strokes after three header bytes fill all 33 bytes, so no room is left for the
// terminator in the first report.
INSTANTIATE_TEST_SUITE_P(
    Macros, BuildsRecord,
    ::testing::Values(RecordCase{"EmptyMacro",
                                 {},
                                 1,
                                 Join({Hex("00 55 01 FF"), Repeat(kZero, 29)}),
                                 Join({Repeat(kZero, 32), Hex("FF")})},
                      RecordCase{"OneStroke",
                                 {"2,04"},
                                 2,
                                 Join({Hex("00 55 02 02 04 FF"), Repeat(kZero, 27)}),
                                 Join({Repeat(kZero, 32), Hex("05")})},
                      // The first report is full; the terminator opens the second.
                      RecordCase{"FifteenStrokes", Lines("0,04", 15), 5,
                                 Join({Hex("00 55 05"), Repeat(Hex("00 04"), 15)}),
                                 Join({Hex("00 FF"), Repeat(kZero, 30), Hex("3B")})},
                      RecordCase{"ThirtyStrokesWithoutTerminator", Lines("1,04", 30), 43,
                                 Join({Hex("00 55 2B"), Repeat(Hex("01 04"), 15)}),
                                 Join({Hex("00"), Repeat(Hex("01 04"), 15), Hex("00 96")})},
                      RecordCase{"ModifierWithTopBit",
                                 {"128,89"},
                                 7,
                                 Join({Hex("00 55 07 80 59 FF"), Repeat(kZero, 27)}),
                                 Join({Repeat(kZero, 32), Hex("D8")})},
                      RecordCase{"FieldsCutToEightBits",
                                 {"256,260", "-255,04"},
                                 3,
                                 Join({Hex("00 55 03 00 04 01 04 FF"), Repeat(kZero, 25)}),
                                 Join({Repeat(kZero, 32), Hex("08")})}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that does not fit stops the build before the record changes, naming the stroke. A
// modifier byte of 255 would end the macro at that stroke on the keypad.
TEST(ProgRecordBuild, RejectsLinesThatDoNotFitNamingTheStroke) {
    // Each bad line is the second stroke, so the error's index must be 1 while the message counts
    // from 1 and says "Stroke 2". Modifiers 511 and -1 are refused as terminators because, cut to
    // eight bits, both become 255.
    const struct {
        const char* line;
        StrokeFault fault;
    } cases[] = {
        {"2,x", StrokeFault::NotAStroke},    {"x,04", StrokeFault::NotAStroke},
        {"2", StrokeFault::NotAStroke},      {"", StrokeFault::NotAStroke},
        {"2,04,1", StrokeFault::NotAStroke}, {",04", StrokeFault::NotAStroke},
        {"2;04", StrokeFault::NotAStroke},   {"255,04", StrokeFault::Terminator},
        {"255,0", StrokeFault::Terminator},  {"511,04", StrokeFault::Terminator},
        {"-1,04", StrokeFault::Terminator},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProgRecordBytes record = RecordOfEarlierMacro();
        try {
            BuildProgRecord({"2,04", c.line}, 2, record);
            ADD_FAILURE() << "accepted";
        } catch (const StrokeLineError& error) {
            EXPECT_EQ(error.fault(), c.fault);
            EXPECT_EQ(error.index(), 1);
            EXPECT_TRUE(error.message().startsWith(
                QStringLiteral("Stroke 2 of the macro (\"%1\")").arg(QString::fromLatin1(c.line))))
                << error.what();
        }
        // This is checked after every case, thrown or not, so a build that changed the record
        // before throwing fails here.
        EXPECT_EQ(record, RecordOfEarlierMacro());
    }
}

TEST(ProgRecordBuild, RefusesMoreStrokesThanTheRecordHolds) {
    ProgRecordBytes record = RecordOfEarlierMacro();
    try {
        // One stroke past kMaxStrokes; the message must name both the slot and the stroke count it
        // was given.
        BuildProgRecord(Lines("0,04", kMaxStrokes + 1), 12, record);
        FAIL() << "31 strokes were accepted";
    } catch (const StrokeLimitError& error) {
        EXPECT_TRUE(error.message().contains("slot 12")) << error.what();
        EXPECT_TRUE(error.message().contains("31")) << error.what();
    }
    EXPECT_EQ(record, RecordOfEarlierMacro());
}

// Reports of other lengths carry what fits of their window and zeros past it.
TEST(ProgRecordReports, FollowTheKeypadsReportLength) {
    ProgRecordBytes record{};
    // Byte i holds i, so each expected report shows which record bytes it carries.
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<std::uint8_t>(i);
    }
    const auto bytesFrom = [](int first, int count) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < count; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(first + i));
        }
        return bytes;
    };
    struct LengthCase {
        std::uint32_t outLen;
        std::vector<std::uint8_t> first;
        std::vector<std::uint8_t> second;
    };
    // For a length of 9, the report holds the ID byte and 8 window bytes (record bytes 1 to 8, or
    // 33 to 40). For 40, it holds all 32 window bytes padded with 7 zeros. For 1, only the ID byte
    // remains.
    const std::vector<LengthCase> cases{
        {9, Join({kZero, bytesFrom(1, 8)}), Join({kZero, bytesFrom(33, 8)})},
        {40, Join({kZero, bytesFrom(1, 32), Repeat(kZero, 7)}),
         Join({kZero, bytesFrom(33, 32), Repeat(kZero, 7)})},
        {1, kZero, kZero},
        {0, {}, {}}, // not even the report ID: nothing is read past the empty report

    };
    for (const LengthCase& test : cases) {
        SCOPED_TRACE(test.outLen);
        EXPECT_EQ(BuildOutputReport(record, ReportWindow::First, test.outLen), test.first);
        EXPECT_EQ(BuildOutputReport(record, ReportWindow::Second, test.outLen), test.second);
    }
}

} // namespace
