// Small text helpers of the editor: the held modifiers' words, the display text after a
// segment's removal, and two hexadecimal digits read as a byte.

#include "editor/AltCodeText.h"
#include "editor/ModifierBits.h"
#include "editor/TForm2.h"

namespace {

constexpr int kNoDigit = -1;
constexpr int kHexBase = 16;
constexpr int kFirstLetterDigit = 10; // value of A or a

// The words of the held modifiers, in the order they appear in the modifier line.
struct HeldWord {
    std::uint8_t bits;
    const char* word;
};
constexpr HeldWord kHeldWords[] = {
    {ModBit::AnyShift, "Shift"},
    {ModBit::AnyAlt, "Alt"},
    {ModBit::AnyCtrl, "Ctrl"},
};

int hexDigitValue(QChar character) {
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return kFirstLetterDigit + (c - u'A');
    }
    if (c >= u'a' && c <= u'f') {
        return kFirstLetterDigit + (c - u'a');
    }
    return kNoDigit;
}

} // namespace

void TForm2::SP_Key_Text() {
    for (const HeldWord& held : kHeldWords) {
        const QString word = QLatin1String(held.word);
        if ((m_state.Mod_Flags & held.bits) != 0 && !m_state.Mod_Text.contains(word)) {
            m_state.Mod_Text += word + QLatin1Char('+');
        }
    }
}

void TForm2::GetText() {
    QString text = KeyCodex->Text();
    if (KeyNum->Lines().Count() == 0) {
        text.clear();
    } else {
        // The removed segment's length is held at the index it had: the number of lines now.
        const int removedSegment = KeyCode->Lines().Count();
        const int length = removedSegment < kLineValEntries
                               ? m_state.Line_Val[static_cast<std::size_t>(removedSegment)]
                               : 0;
        if (length > 0 && length <= text.size()) {
            text.chop(length);
        }
    }
    KeyCodex->SetText(text);
    m_state.Macro_Text = text;
}

std::uint8_t TForm2::StrHex(QString text, std::uint8_t /*digits*/) {
    if (text.size() < 2) {
        return 0;
    }
    const int high = hexDigitValue(text[0]);
    const int low = hexDigitValue(text[1]);
    if (high == kNoDigit || low == kNoDigit) {
        return 0;
    }
    return static_cast<std::uint8_t>(high * kHexBase + low);
}

int AltCodeStrokeCount(const QString& segment) {
    static const QString kAltPrefix = QStringLiteral("Alt+");
    if (!segment.startsWith(kAltPrefix)) {
        return 0;
    }
    // Digits at the even positions after the prefix, plus signs between them.
    const QStringView digits = QStringView(segment).mid(kAltPrefix.size());
    if (digits.size() % 2 == 0) {
        return 0;
    }
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const bool digitPlace = i % 2 == 0;
        const char16_t c = digits[i].unicode();
        if (digitPlace ? c < u'0' || c > u'9' : c != u'+') {
            return 0;
        }
    }
    return static_cast<int>(digits.size() / 2 + 1);
}
