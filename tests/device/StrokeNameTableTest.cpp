/*
 * Checks the stroke name table and the two functions built on it, StrokeName and ParseStrokeName.
 * The checks cover four things: that every name is unique case-insensitively and can be parsed
 * back, that every possible stroke survives writing and reading, which text each stroke is written
 * as, and the exact reason given for text that names no stroke.
 */
#include "device/StrokeNameTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

namespace {

// Folds case through unsigned char so that bytes above 0x7F never reach std::tolower as negative
// values.
std::string lower(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return folded;
}

} // namespace

TEST(StrokeNameTable, EveryNameIsOneWordOfItsOwnWhateverItsCase) {
    std::set<std::string> names;
    for (const std::string_view modifier : kModifierBitNames) {
        EXPECT_TRUE(names.insert(lower(modifier)).second) << modifier;
    }
    // The name the NumLock bit is sent under must also differ from every modifier name.
    EXPECT_TRUE(names.insert(lower(kNumLockBitAsSent)).second);
    int previous = -1;
    for (const UsageName& row : kUsageNames) {
        // Usages must rise strictly, starting above -1 so that usage 0 may have a row.
        EXPECT_GT(row.usage, previous) << row.name;
        previous = row.usage;
        EXPECT_TRUE(names.insert(lower(row.name)).second) << row.name;
        // A name may not contain + or blanks, since the parser splits a stroke at + and trims
        // blanks around each part.
        EXPECT_EQ(row.name.find_first_of("+ \t"), std::string_view::npos) << row.name;
        // A name may not begin with 0x in either case, since that prefix marks the two-byte form.
        EXPECT_NE(lower(row.name).rfind("0x", 0), 0u) << row.name;
    }
}

TEST(StrokeNameTable, EveryStrokeReadsBackFromWhatIsWritten) {
    // Covers all 256 × 256 = 65536 modifier and usage pairs, including usages that have no name,
    // whose written form must parse back just the same.
    for (int modifier = 0; modifier <= 0xFF; ++modifier) {
        for (int usage = 0; usage <= 0xFF; ++usage) {
            const KeyStroke stroke{static_cast<std::uint8_t>(modifier),
                                   static_cast<std::uint8_t>(usage)};
            const std::string name = StrokeName(stroke);
            const ParsedStrokeName parsed = ParseStrokeName(name);
            ASSERT_TRUE(parsed.stroke.has_value()) << name << ": " << parsed.error;
            ASSERT_EQ(*parsed.stroke, stroke) << name;
        }
    }
}

TEST(StrokeNameTable, WrittenForms) {
    struct Form {
        const char* text;
        KeyStroke stroke;
        const char* written; // what StrokeName writes for the stroke
    };
    // Each form is parsed and then written again. For example, NumLock+LShift+KP7 gives modifiers
    // 0x80 | 0x02 = 0x82 and is written with LShift before NumLock. A None key next to modifiers
    // is dropped when the stroke is written again.
    for (const Form& form : {
             Form{"LShift+A", {0x02, 0x04}, "LShift+A"},
             Form{" lshift + a ", {0x02, 0x04}, "LShift+A"},
             Form{"6", {0x00, 0x23}, "6"},
             Form{"KP6", {0x00, 0x5E}, "KP6"},
             Form{"KPPlus", {0x00, 0x57}, "KPPlus"},
             Form{"LWin", {0x08, 0x00}, "LWin"},
             Form{"LCtrl+LWin+None", {0x09, 0x00}, "LCtrl+LWin"},
             Form{"None", {0x00, 0x00}, "None"},
             Form{"NumLock+LShift+KP7", {0x82, 0x5F}, "LShift+NumLock+KP7"},
             // The top bit as the computer receives it, as list wrote it before.
             Form{"RWin+KP7", {0x80, 0x5F}, "NumLock+KP7"},
             Form{"RCtrl+RShift+RAlt+Yen", {0x70, 0x89}, "RCtrl+RShift+RAlt+Yen"},
             Form{"0x02 0x04", {0x02, 0x04}, "LShift+A"},
             Form{"0X02 0xf0", {0x02, 0xF0}, "0x02 0xF0"},
         }) {
        const ParsedStrokeName parsed = ParseStrokeName(form.text);
        ASSERT_TRUE(parsed.stroke.has_value()) << form.text << ": " << parsed.error;
        EXPECT_EQ(*parsed.stroke, form.stroke) << form.text;
        EXPECT_EQ(StrokeName(form.stroke), form.written) << form.text;
    }
}

// Each refusal must give exactly this reason text, with the offending text quoted inside it.
TEST(StrokeNameTable, WhatNamesNoStrokeIsRefusedWithTheReason) {
    for (const auto& [text, reason] : {
             std::pair{"LShift+LShift+A", "\"LShift+LShift+A\" names the modifier LShift twice."},
             std::pair{"RWin+NumLock+A", "\"RWin+NumLock+A\" names the modifier NumLock twice."},
             std::pair{"A+LShift", "\"A+LShift\": the key \"A\" comes last, after the modifiers."},
             std::pair{"A+B", "\"A+B\": the key \"A\" comes last, after the modifiers."},
             std::pair{"LShift+", "\"LShift+\" is not a stroke: a stroke is its modifiers and "
                                  "its key joined by +, like LShift+A or NumLock+KP7, or its two "
                                  "bytes, like 0x02 0x04."},
             std::pair{"", "\"\" is not a stroke: a stroke is its modifiers and its key joined "
                           "by +, like LShift+A or NumLock+KP7, or its two bytes, like 0x02 "
                           "0x04."},
             std::pair{"LShfit+A", "\"LShfit\" in \"LShfit+A\" is the name of no key or "
                                   "modifier; a stroke is its modifiers and its key joined by +, "
                                   "like LShift+A or NumLock+KP7, or its two bytes, like 0x02 "
                                   "0x04."},
             std::pair{"+", "\"+\" is not a stroke: a stroke is its modifiers and its key joined "
                            "by +, like LShift+A or NumLock+KP7, or its two bytes, like 0x02 "
                            "0x04."},
         }) {
        const ParsedStrokeName parsed = ParseStrokeName(text);
        EXPECT_FALSE(parsed.stroke.has_value()) << text;
        EXPECT_EQ(parsed.error, reason);
    }
    // A byte that is not hex or has three digits is refused, but its reason text is not checked
    // here.
    EXPECT_FALSE(ParseStrokeName("0x02 0xZZ").stroke.has_value());
    EXPECT_FALSE(ParseStrokeName("0x002 0x04").stroke.has_value());
}
