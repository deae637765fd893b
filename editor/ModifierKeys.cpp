// The six modifier keys: a double click locks a key, a single click releases it. The two
// clicks form a double click when the second release comes before Timer1's first tick after
// the first release; one release count serves all six keys.

#include "editor/ModifierBits.h"
#include "editor/TForm2.h"

#include "platform/RunTime.h"

namespace {

constexpr std::uint8_t kDoubleClick = 2; // releases counted within one timer window
constexpr int kHexDigits = 2;
// A one-digit Alt code is stored with its modifier value lowered by this much.
constexpr int kOneDigitAltCodeOffset = 8;

const ModifierKey& modifierNamed(std::string_view name) {
    for (const ModifierKey& key : kModifierKeys) {
        if (key.name == name) {
            return key;
        }
    }
    throw std::logic_error("no modifier key of that name");
}

bool isAltKey(const ModifierKey& key) {
    return (key.bit & ModBit::AnyAlt) != 0;
}

// Removes the first occurrence of `word` and the character after it (its plus sign).
void removeWord(QString& text, std::string_view word) {
    const QString wordText = QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
    const qsizetype at = text.indexOf(wordText);
    if (at >= 0) {
        text.remove(at, wordText.size() + 1);
    }
}

// Splits a stroke line at its first comma into the modifier value's text and the rest.
std::pair<QString, QString> splitAtComma(const QString& line) {
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0) {
        return {line, QString()};
    }
    return {line.left(comma), line.mid(comma)};
}

} // namespace

TImage& TForm2::modifierImage(const ModifierKey& key) const {
    return keyImage(*findKeyboardKey(key.name));
}

void TForm2::KeyShift1LMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseDown(modifierNamed("KeyShift1L"));
}
void TForm2::KeyShift1LMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseUp(modifierNamed("KeyShift1L"));
}
void TForm2::KeyShift2LMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseDown(modifierNamed("KeyShift2L"));
}
void TForm2::KeyShift2LMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseUp(modifierNamed("KeyShift2L"));
}
void TForm2::KeyCtrl1LMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseDown(modifierNamed("KeyCtrl1L"));
}
void TForm2::KeyCtrl1LMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseUp(modifierNamed("KeyCtrl1L"));
}
void TForm2::KeyCtrl2LMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseDown(modifierNamed("KeyCtrl2L"));
}
void TForm2::KeyCtrl2LMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseUp(modifierNamed("KeyCtrl2L"));
}
void TForm2::KeyAlt1LMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseDown(modifierNamed("KeyAlt1L"));
}
void TForm2::KeyAlt1LMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseUp(modifierNamed("KeyAlt1L"));
}
void TForm2::KeyAlt2LMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseDown(modifierNamed("KeyAlt2L"));
}
void TForm2::KeyAlt2LMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    modifierMouseUp(modifierNamed("KeyAlt2L"));
}

void TForm2::modifierMouseDown(const ModifierKey& key) {
    loadKeyPicture(modifierImage(key), key.pressPicture);
    if (!Timer1.Enabled()) {
        Timer1.SetEnabled(true);
    }
}

void TForm2::modifierMouseUp(const ModifierKey& key) {
    ++m_state.Click_Count;
    if (m_state.Click_Count >= kDoubleClick) {
        lockModifier(key);
    } else {
        releaseModifier(key);
    }
}

void TForm2::Timer1Timer(TObject*) {
    if (m_state.Click_Count != 0) {
        m_state.Click_Count = 0;
        Timer1.SetEnabled(false);
        Timer1.SetInterval(kTimer1Interval);
    }
}

void TForm2::lockModifier(const ModifierKey& key) {
    SharedState& s = m_state;
    if (isAltKey(key)) {
        s.Alt_Digits = 0;
    }
    Timer1.SetEnabled(false);
    Timer1.SetInterval(kTimer1Interval);
    s.Mod_Flags |= key.bit;
    loadKeyPicture(modifierImage(key), key.lockedPicture);
    s.Click_Count = 0;
    s.Mod_Lock |= key.bit;

    if (!isAltKey(key)) {
        // Shift or Ctrl together with the Alt of their own side ends a running Alt code.
        const std::uint8_t flags = s.Mod_Flags;
        const bool leftAltCombination = (flags & ModBit::LeftAlt) != 0 &&
                                        (flags & (ModBit::LeftCtrl | ModBit::LeftShift)) != 0 &&
                                        s.Alt_First != 0;
        const bool rightAltCombination = (flags & ModBit::RightAlt) != 0 &&
                                         (flags & (ModBit::RightCtrl | ModBit::RightShift)) != 0;
        if (s.Alt_Code != 0 || leftAltCombination || rightAltCombination) {
            s.Alt_Code = 0;
            s.Alt_First = 0;
            s.Mod_Text.clear();
        }
        // Left Shift starts the modifier line afresh at every lock.
        if (key.bit == ModBit::LeftShift) {
            s.Mod_Text.clear();
        }
    }
    SP_Key_Text();
    showModifierLine();
}

// A single click: releases the key when it is locked, else only shows its picture.
void TForm2::releaseModifier(const ModifierKey& key) {
    SharedState& s = m_state;
    loadKeyPicture(modifierImage(key), key.singleClickPicture);
    if ((s.Mod_Lock & key.bit) == 0) {
        return;
    }
    s.Mod_Lock &= static_cast<std::uint8_t>(~key.bit);
    s.Mod_Flags &= static_cast<std::uint8_t>(~key.bit);

    if (!isAltKey(key)) {
        if ((s.Mod_Flags & (ModBit::AnyAlt | ModBit::NumLock)) != 0) {
            s.Mod_Text.clear();
        }
        if (s.Alt_Code != 0) {
            s.Alt_Code = 0;
            s.Alt_First = 0;
            s.Mod_Text.clear();
        }
    } else if (s.Alt_Code != 0) {
        if (s.Alt_Digits == 1) {
            rewriteOneDigitAltCode();
        }
        s.Alt_Code = 0;
        s.Alt_First = 0;
        s.Mod_Text.clear();
    } else if (key.bit == ModBit::LeftAlt) {
        s.Mod_Text.clear();
    }

    SP_Key_Text();
    removeWord(s.Mod_Text, key.word);

    if ((s.Mod_Flags & ModBit::Modifiers) == 0) {
        removeModifierLine();
    } else if (key.side == KeySide::Left) {
        TStrings& segments = KeyCode->Lines();
        if (s.Mod_Line != 0 && segments.Count() > 0) {
            segments.Put(segments.Count() - 1, s.Mod_Text);
        }
    } else {
        showModifierLine();
    }
}

void TForm2::rewriteOneDigitAltCode() {
    TStrings& strokes = KeyNum->Lines();
    TStrings& hexLines = Hex_Text->Lines();
    if (strokes.Count() == 0 || hexLines.Count() == 0) {
        return;
    }
    const int lastStroke = strokes.Count() - 1;
    const auto [value, usage] = splitAtComma(strokes.Strings(lastStroke));
    strokes.Put(lastStroke, IntToStr(StrToInt(value) - kOneDigitAltCodeOffset) + usage);

    const int lastHex = hexLines.Count() - 1;
    const auto [hexValue, hexUsage] = splitAtComma(hexLines.Strings(lastHex));
    const auto lowered =
        static_cast<std::uint8_t>(StrHex(hexValue, kHexDigits) - kOneDigitAltCodeOffset);
    hexLines.Put(lastHex, IntToHex(lowered, kHexDigits) + hexUsage);
}

void TForm2::removeModifierLine() {
    TStrings& segments = KeyCode->Lines();
    // The clear command empties the lists but leaves the flag: then there is nothing to remove.
    if (m_state.Mod_Line != 0 && segments.Count() > 0) {
        segments.Delete(segments.Count() - 1);
    }
    m_state.Mod_Line = 0;
}

void TForm2::showModifierLine() {
    removeModifierLine();
    KeyCode->Lines().Add(m_state.Mod_Text);
    m_state.Mod_Line = 1;
}
