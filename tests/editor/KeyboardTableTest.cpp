/*
 * Checks the static keyboard and modifier tables without a form. It verifies that names are unique
 * and lie within the background, and that stroke keys carry a comma plus decimal code string and
 * both texts. It also checks the pairing of pressed and normal picture names, that the pad digits
 * are ten distinct digits, the table order of KeyEnter1L and Key31L, and that the modifier rows
 * match the Modifier-kind keys with disjoint bits.
 */
#include "editor/KeyboardTable.h"
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>
#include <string>

namespace {

// Only these kinds compose a stroke. Rows of every other kind must leave the code string and both
// texts empty.
bool composesStroke(KeyKind kind) {
    return kind == KeyKind::Common || kind == KeyKind::PadDigit || kind == KeyKind::Windows;
}

QRect rectOf(const KeyboardKey& key) {
    return QRect(key.x, key.y, key.width, key.height);
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TEST(KeyboardTable, NamesAreUniqueAndKeysLieOnTheBackground) {
    std::set<std::string_view> names;
    const QRect background(kKeyboardBounds.left, kKeyboardBounds.top, kKeyboardBounds.width,
                           kKeyboardBounds.height);
    for (const KeyboardKey& key : kKeyboardKeys) {
        // set::insert reports false for a name already seen.
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
        EXPECT_TRUE(background.contains(rectOf(key))) << key.name;
    }
    EXPECT_EQ(names.size(), kKeyboardKeys.size());
}

TEST(KeyboardTable, StrokeKeysCarryACommaAndADecimalUsage) {
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (!composesStroke(key.kind)) {
            EXPECT_TRUE(key.codeString.empty()) << key.name;
            EXPECT_TRUE(key.baseText.empty() && key.alternateText.empty()) << key.name;
            continue;
        }
        // At least a comma and one digit, as in ",20".
        ASSERT_GE(key.codeString.size(), 2u) << key.name;
        EXPECT_EQ(key.codeString.front(), ',') << key.name;
        const std::string_view digits = key.codeString.substr(1);
        EXPECT_TRUE(std::all_of(digits.begin(), digits.end(),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            << key.name << " " << key.codeString;
        EXPECT_FALSE(key.baseText.empty()) << key.name;
        EXPECT_FALSE(key.alternateText.empty()) << key.name;
    }
}

TEST(KeyboardTable, PressedPictureIsTheNormalPictureWithH) {
    for (const KeyboardKey& key : kKeyboardKeys) {
        // Modifier and CapsLock rows name no pictures here; modifier pictures come from the
        // modifier table.
        const bool hasPictures = key.kind != KeyKind::Modifier && key.kind != KeyKind::CapsLock;
        if (!hasPictures) {
            EXPECT_TRUE(key.pressedPicture.empty() && key.normalPicture.empty()) << key.name;
            continue;
        }
        const QString normal = qs(key.normalPicture);
        ASSERT_TRUE(normal.endsWith(".gif")) << key.name;
        // For example "Q.gif" gives the expected "Q_h.gif".
        const QString expected = normal.chopped(4) + "_h.gif";
        // These two rows end in "_H.gif", so they match the expected name only when case is
        // ignored.
        if (key.name == "Key1L" || key.name == "Key27L") {
            EXPECT_TRUE(qs(key.pressedPicture).endsWith("_H.gif")) << key.name;
            EXPECT_EQ(qs(key.pressedPicture).compare(expected, Qt::CaseInsensitive), 0) << key.name;
        } else {
            EXPECT_EQ(qs(key.pressedPicture), expected) << key.name;
        }
    }
}

TEST(KeyboardTable, PadDigitsAreTheTenDigits) {
    std::set<std::string_view> digits;
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (key.kind == KeyKind::PadDigit) {
            EXPECT_EQ(key.baseText.size(), 1u) << key.name;
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(key.baseText.front()))) << key.name;
            digits.insert(key.baseText);
        }
    }
    // Ten distinct one-character digit texts, one per pad digit row.
    EXPECT_EQ(digits.size(), 10u);
}

// Where the main Enter key and Key31L overlap, Key31L must be the later row so that it lies
// above the Enter key and takes the clicks.
TEST(KeyboardTable, Key31LLiesAboveTheMainEnterKey) {
    const KeyboardKey* enter = findKeyboardKey("KeyEnter1L");
    const KeyboardKey* bracket = findKeyboardKey("Key31L");
    ASSERT_NE(enter, nullptr);
    ASSERT_NE(bracket, nullptr);
    EXPECT_TRUE(rectOf(*enter).intersects(rectOf(*bracket)));
    // Comparing the two pointers stands for comparing the rows' positions in the table.
    EXPECT_LT(enter, bracket);
    EXPECT_EQ(findKeyboardKey("NoSuchKey"), nullptr);
}

TEST(KeyboardTable, ModifierRowsNameTheSixModifierKeys) {
    std::set<std::string_view> modifierNames;
    unsigned bits = 0;
    for (const ModifierKey& modifier : kModifierKeys) {
        const KeyboardKey* key = findKeyboardKey(modifier.name);
        ASSERT_NE(key, nullptr) << modifier.name;
        EXPECT_EQ(key->kind, KeyKind::Modifier) << modifier.name;
        EXPECT_TRUE(modifierNames.insert(modifier.name).second) << modifier.name;
        // Each row's bit must not overlap any bit taken by an earlier row.
        EXPECT_EQ(bits & modifier.bit, 0u) << modifier.name;
        bits |= modifier.bit;
        // The modifier's word, such as the text its segment starts with, must appear within its
        // key name.
        EXPECT_NE(qs(modifier.name).indexOf(qs(modifier.word)), -1) << modifier.name;
        // The HID modifier byte keeps the left-hand keys in the low nibble.
        EXPECT_EQ(modifier.side == KeySide::Left, modifier.bit < 0x10) << modifier.name;
        for (std::string_view picture : {modifier.pressPicture, modifier.lockedPicture,
                                         modifier.singleClickPicture, modifier.releasedPicture}) {
            EXPECT_TRUE(qs(picture).endsWith(".gif")) << modifier.name;
        }
    }
    // Together the disjoint bits must make exactly 0x77, so the bits 0x08 and 0x80 are never used.
    EXPECT_EQ(bits, 0x77u);
    const auto modifierKeyCount =
        std::count_if(kKeyboardKeys.begin(), kKeyboardKeys.end(),
                      [](const KeyboardKey& key) { return key.kind == KeyKind::Modifier; });
    // One modifier row for each Modifier-kind key in the keyboard table, with no extras.
    EXPECT_EQ(modifierKeyCount, static_cast<std::ptrdiff_t>(kModifierKeys.size()));
}
