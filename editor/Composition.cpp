// Composition of one stroke from a key's texts: display segment, stroke line and hex line.

#include "editor/ModifierBits.h"
#include "editor/StrokeText.h"
#include "editor/TForm2.h"

#include "device/ProgRecord.h"
#include "platform/Errors.h"
#include "platform/RunTime.h"

namespace {

constexpr int kUsageMask = 0xFF; // the stroke carries the usage's low byte
constexpr int kHexDigits = 2;

// The usage after the code string's first comma, reduced to a byte. Throws ConvertError.
std::uint8_t usageOf(const QString& codeString) {
    const qsizetype comma = codeString.indexOf(u',');
    if (comma < 0) {
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(codeString));
    }
    return static_cast<std::uint8_t>(StrToInt(QStringView(codeString).mid(comma + 1)) & kUsageMask);
}

} // namespace

void TForm2::Spec_Key_Prc(QString baseText, QString alternateText, QString codeString) {
    // Converted first: a code string that is no number leaves the macro and its state as
    // they were.
    const std::uint8_t usage = usageOf(codeString);
    SharedState& s = m_state;
    TStrings& segments = KeyCode->Lines();
    TStrings& strokes = KeyNum->Lines();

    removeModifierLine();

    const QString strokeText = StrokeText(s.Mod_Flags, usage, baseText, alternateText);
    // A numeric-pad key that shows its function (NumLock off, no Shift) prepares an Alt code.
    if (IsPadUsage(usage) && (s.Mod_Flags & (ModBit::NumLock | ModBit::AnyShift)) == 0) {
        s.Mod_Text = QStringLiteral("Alt+");
    }

    if (!IsPadUsage(usage)) {
        s.Alt_Code = 0;
    }

    // A running Alt code replaces its own segment. The flags can still say so when that
    // segment is gone (Delete) or no longer last (a key outside the numeric pad came after it),
    // so the segment's number decides.
    const bool altSegment = s.Alt_Code != 0;
    const bool replacesLast =
        altSegment && s.Alt_First != 0 && s.Alt_Segment != 0 && s.Alt_Segment == segments.Count();
    const int newSegment = segments.Count() - (replacesLast ? 1 : 0);
    // Line_Val takes the new segment's length at its index, Grp_Count an Alt segment's stroke
    // count at its number (index + 1). Thirty strokes keep both inside their entries; a macro
    // loaded with more segments than strokes is full once no entry is left.
    const int lastEntryUsed = altSegment ? newSegment + 1 : newSegment;
    const bool full = strokes.Count() >= kMaxStrokes || lastEntryUsed >= kLineValEntries;

    if (!full) {
        if (altSegment) {
            // The segment stands for the strokes it stood for and this one.
            const std::size_t number = static_cast<std::size_t>(newSegment + 1);
            const int strokesBefore = replacesLast ? s.Grp_Count[number] : 0;
            if (replacesLast) {
                segments.Delete(newSegment);
                QString text = KeyCodex->Text();
                text.chop(s.Line_Val[static_cast<std::size_t>(newSegment)]);
                KeyCodex->SetText(text);
                s.Macro_Text = text;
            }
            s.Line_Val[static_cast<std::size_t>(newSegment)] =
                static_cast<std::int32_t>(s.Mod_Text.size());
            s.Macro_Text += s.Mod_Text;
            KeyCodex->SetText(s.Macro_Text);
            segments.Add(s.Mod_Text);
            ++s.Alt_Digits;
            s.Grp_Count[number] = static_cast<std::uint8_t>(strokesBefore + 1);
            s.Alt_First = 1;
            s.Alt_Segment = static_cast<std::uint8_t>(number);
        } else {
            s.Alt_Segment = 0;
            s.Macro_Text += strokeText;
            KeyCodex->SetText(s.Macro_Text);
            s.Line_Val[static_cast<std::size_t>(newSegment)] =
                static_cast<std::int32_t>(strokeText.size());
            segments.Add(strokeText);
        }
        strokes.Add(IntToStr(s.Mod_Flags) + codeString);
        Hex_Text->Lines().Add(IntToHex(s.Mod_Flags, kHexDigits) + QLatin1Char(',') +
                              IntToHex(usage, kHexDigits));
        Text_Lines->SetCaption(IntToStr(strokes.Count()));
    }

    // Locked modifiers and NumLock carry over to the next stroke; the rest apply to one.
    s.Mod_Flags &= static_cast<std::uint8_t>(ModBit::NumLock | (s.Mod_Lock & ModBit::Modifiers));
}
