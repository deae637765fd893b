/*
 * Checks the editor's text helpers through the fixture's form and shared state: reading two hex
 * digits, adding the words of held modifiers, cutting a removed segment off the display text, and
 * counting an Alt code's digits.
 */
#include "EditorFixture.h"

#include "editor/AltCodeText.h"
#include "editor/ModifierBits.h"

TEST_F(EditorTest, StrHexReadsTwoHexadecimalDigits) {
    // Only the first two characters are read, in either case: "123" gives 0x12 = 18, while "8",
    // "", " 1" or any non-hex character gives 0.
    const std::pair<const char*, int> cases[] = {
        {"84", 132}, {"7C", 124}, {"c4", 196}, {"ab", 171}, {"AB", 171}, {"0A", 10},
        {"0a", 10},  {"FF", 255}, {"00", 0},   {"123", 18}, {"8", 0},    {"G1", 0},
        {"1G", 0},   {"", 0},     {"g0", 0},   {" 1", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(form().StrHex(text, 2), value) << text;
    }
}

TEST_F(EditorTest, SpKeyTextAddsTheMissingWordsOfTheHeldModifiers) {
    using namespace ModBit;
    struct Row {
        std::uint8_t modFlags;
        const char* before;
        const char* after;
    };
    // Words come in the order Shift, Alt, Ctrl whatever the bits, and each is added only when
    // missing; the match is case-sensitive, so "shift+" still gets "Shift+". NumLock and Windows
    // add nothing.
    const Row rows[] = {
        {LeftCtrl | LeftShift | RightAlt, "", "Shift+Alt+Ctrl+"},
        {LeftShift | RightShift, "", "Shift+"},
        {NumLock | Windows, "Alt+9", "Alt+9"},
        {LeftAlt, "Alt+9+4", "Alt+9+4"},
        {RightCtrl | LeftAlt, "Ctrl+", "Ctrl+Alt+"},
        {LeftShift, "shift+", "shift+Shift+"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.after);
        state().Mod_Flags = row.modFlags;
        state().Mod_Text = row.before;
        form().SP_Key_Text();
        EXPECT_EQ(state().Mod_Text, row.after);
        // A second call must change nothing, since every word it would add is now there.
        form().SP_Key_Text();
        EXPECT_EQ(state().Mod_Text, row.after);
    }
}

TEST_F(EditorTest, GetTextCutsTheRemovedSegmentOffTheDisplayText) {
    struct Row {
        const char* name;
        int strokes;
        int segmentsLeft;
        int removedLength;
        const char* after;
    };
    const QString text = QStringLiteral("abcdefghijklmnopqrst"); // 20 characters
    // Line_Val at the index equal to the count of KeyCode lines holds the length cut from the end:
    // 20 - 7 leaves 13. With no KeyNum line the text empties; a length of 0 or over 20 leaves it
    // whole.
    const Row rows[] = {
        {"seven of twenty", 1, 2, 7, "abcdefghijklm"},
        {"no stroke left", 0, 1, 7, ""},
        {"length zero", 1, 2, 0, "abcdefghijklmnopqrst"},
        {"longer than the text", 1, 2, 21, "abcdefghijklmnopqrst"},
        {"exactly the text", 1, 0, 20, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        form().KeyNum->Lines().Assign(QStringList(row.strokes, QStringLiteral("0,04")));
        form().KeyCode->Lines().Assign(QStringList(row.segmentsLeft, QStringLiteral("x")));
        state().Line_Val.fill(0);
        state().Line_Val[static_cast<std::size_t>(row.segmentsLeft)] = row.removedLength;
        form().KeyCodex->SetText(text);
        form().GetText();
        EXPECT_EQ(form().KeyCodex->Text(), row.after);
        EXPECT_EQ(state().Macro_Text, row.after);
    }
}

TEST(AltCodeStrokeCount, CountsTheDigitsOfAnAltCodeOnly) {
    // Only "Alt+" followed by single digits joined by "+" counts; a two-digit part, a trailing "+"
    // or another word first gives 0.
    const std::pair<const char*, int> cases[] = {
        {"Alt+9", 1},     {"Alt+9+4", 2},    {"Alt+1+2+3", 3}, {"Alt+", 0},
        {"Alt+94", 0},    {"Alt+F4", 0},     {"Alt+9+", 0},    {"Shift+9", 0},
        {"Alt+Alt+9", 0}, {"Ctrl+Alt+9", 0}, {"Alt++", 0},
    };
    for (const auto& [text, strokes] : cases) {
        EXPECT_EQ(AltCodeStrokeCount(QString::fromLatin1(text)), strokes) << text;
    }
}
