/*
 * Derives a stroke's display text and KeyNum line from the modifier byte and the clicked key's
 * texts: strokePrefix turns the modifier bits into words in kPrefixRules order, and StrokeText
 * picks the base or alternate text by the usage's range, Shift, right Ctrl and NumLock.
 */
#include "editor/StrokeText.h"

#include "editor/KeyboardTable.h"
#include "editor/ModifierBits.h"
#include "platform/Utf8View.h"

namespace {

constexpr int kFirstLetter = 4;   // a
constexpr int kLastLetter = 29;   // z
constexpr int kFirstPadCode = 89; // numeric-pad 1
constexpr int kLastPadCode = 99;  // numeric-pad decimal point

// The prefix of a stroke, built bit by bit in this order. A Ctrl bit starts the prefix afresh,
// so right Ctrl drops whatever the left-hand keys put there.
struct PrefixRule {
    std::uint8_t bit;
    const char* word;
    bool startsAfresh;
};
constexpr PrefixRule kPrefixRules[] = {
    {ModBit::LeftCtrl, "Ctrl+", true},     {ModBit::LeftShift, "Shift+", false},
    {ModBit::LeftAlt, "Alt+", false},      {ModBit::RightCtrl, "Ctrl+", true},
    {ModBit::RightShift, "Shift+", false}, {ModBit::RightAlt, "Alt+", false},
};

// Example: flags 0x13 (left Ctrl, left Shift, right Ctrl) builds "Ctrl+", then "Ctrl+Shift+", then
// right Ctrl clears it to "Ctrl+". The NumLock bit matches no rule and adds nothing.
QString strokePrefix(std::uint8_t modFlags) {
    QString prefix;
    for (const PrefixRule& rule : kPrefixRules) {
        if ((modFlags & rule.bit) == 0) {
            continue;
        }
        if (rule.startsAfresh) {
            prefix.clear();
        }
        prefix += QLatin1String(rule.word);
    }
    return prefix;
}

} // namespace

bool IsLetterUsage(int usage) {
    return usage >= kFirstLetter && usage <= kLastLetter;
}

bool IsPadUsage(int usage) {
    return usage >= kFirstPadCode && usage <= kLastPadCode;
}

QString StrokeText(std::uint8_t modFlags, int usage, const QString& baseText,
                   const QString& alternateText) {
    const bool shift = (modFlags & ModBit::AnyShift) != 0;
    const bool numLock = (modFlags & ModBit::NumLock) != 0;
    const QString prefix = strokePrefix(modFlags);
    // With NumLock on, a pad key gives its base text even when Shift is held.
    if (IsPadUsage(usage) && numLock) {
        return prefix + baseText;
    }
    if (IsLetterUsage(usage) && (shift || (modFlags & ModBit::RightCtrl) != 0)) {
        return prefix + alternateText;
    }
    // Otherwise a pad key always gives its alternate text, and any other key gives it only with
    // Shift; usage 89 with flags 0 gives the alternate text.
    return prefix + (shift || IsPadUsage(usage) ? alternateText : baseText);
}

std::optional<QString> EditorStrokeText(const KeyStroke& stroke) {
    const KeyboardKey* key = findKeyOfUsage(stroke.usage);
    if (key == nullptr) {
        return std::nullopt;
    }
    return StrokeText(stroke.modifier, stroke.usage, fromUtf8View(key->baseText),
                      fromUtf8View(key->alternateText));
}

QString EditorStrokeLine(const KeyStroke& stroke) {
    const KeyboardKey* key = findKeyOfUsage(stroke.usage);
    // A found key's code string is appended as it stands; only the fallback adds its own comma.
    return QString::number(stroke.modifier) +
           (key != nullptr ? fromUtf8View(key->codeString)
                           : QLatin1Char(',') + QString::number(stroke.usage));
}
