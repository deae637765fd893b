// The key images' press and release handlers, apart from the modifier keys.

#include "editor/ModifierBits.h"
#include "editor/TForm2.h"
#include "platform/Utf8View.h"

#include "platform/RunTime.h"

#include <string>

namespace {

// Joined under AppPath by loadKeyPicture, so every picture is read from the BMP folder of the
// application path.
const AnsiString kPictureFolder = "\\BMP\\";

// The NumLock key's row is looked up by name on the first call and kept for later calls.
const KeyboardKey& numLockKey() {
    static const KeyboardKey& key = *findKeyboardKey("KeyNum1L");
    return key;
}

} // namespace

void TForm2::loadKeyPicture(TImage& image, std::string_view fileName) {
    image.Picture().LoadFromFile(
        FilePathOf(m_state.AppPath, kPictureFolder + std::string(fileName)));
}

void TForm2::KeyMouseDown(const KeyboardKey& key) {
    loadKeyPicture(keyImage(key), key.pressedPicture);
}

// The picture is restored before composing, so it is back even when Spec_Key_Prc throws
// ConvertError on a bad code string.
void TForm2::KeyMouseUp(const KeyboardKey& key) {
    loadKeyPicture(keyImage(key), key.normalPicture);
    composeKey(key);
}

void TForm2::composeKey(const KeyboardKey& key) {
    Spec_Key_Prc(fromUtf8View(key.baseText), fromUtf8View(key.alternateText),
                 fromUtf8View(key.codeString));
}

// The picture is restored first here too, and composition always follows, whether or not the digit
// joined an Alt code.
void TForm2::NumPadDigitMouseUp(const KeyboardKey& key) {
    loadKeyPicture(keyImage(key), key.normalPicture);
    const bool altLocked = (m_state.Mod_Lock & ModBit::AnyAlt) != 0;
    const bool numLockOn = (m_state.Mod_Flags & ModBit::NumLock) != 0;
    const bool ctrlOrShift = (m_state.Mod_Flags & (ModBit::AnyCtrl | ModBit::AnyShift)) != 0;
    // The digit joins an Alt code only with an Alt key locked, NumLock on and neither Ctrl nor
    // Shift. The first digit is added bare; after that, when Alt_First has been set, each digit is
    // preceded by "+".
    if (altLocked && numLockOn && !ctrlOrShift) {
        const QString digit = fromUtf8View(key.baseText);
        m_state.Num_Text = m_state.Alt_First != 0 ? QStringLiteral("+") + digit : digit;
        m_state.Mod_Text += m_state.Num_Text;
        m_state.Alt_Code = 1;
    }
    composeKey(key);
}

// NumLock acts on the editor's state only; it adds no stroke to the macro.
void TForm2::KeyNum1LMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    if ((m_state.Mod_Flags & ModBit::NumLock) != 0) {
        m_state.Mod_Flags &= static_cast<std::uint8_t>(~ModBit::NumLock);
        NumShape->SetBrushColor(clBlack);
        if ((m_state.Mod_Flags & ModBit::AnyAlt) != 0) {
            m_state.Mod_Text.clear();
        }
        // Switching NumLock off drops a running Alt code, so the next pad digit cannot extend it.
        if (m_state.Alt_Code != 0) {
            m_state.Alt_Code = 0;
            m_state.Alt_First = 0;
            m_state.Mod_Text.clear();
        }
    } else {
        m_state.Mod_Flags |= ModBit::NumLock;
        NumShape->SetBrushColor(clGreen);
        SP_Key_Text();
    }
    // The state changes first, so NumLock toggles even when its picture is missing.
    loadKeyPicture(keyImage(numLockKey()), numLockKey().normalPicture);
}

void TForm2::WINMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    windowsKeyMouseUp(*findKeyboardKey("WIN"));
}

void TForm2::Image2MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    windowsKeyMouseUp(*findKeyboardKey("Image2"));
}

// Both Windows keys set the same bit, for the one stroke they make.
void TForm2::windowsKeyMouseUp(const KeyboardKey& key) {
    loadKeyPicture(keyImage(key), key.normalPicture);
    // The bit is set before composing so that this stroke carries it; the mask at the end of
    // Spec_Key_Prc then decides what stays set.
    m_state.Mod_Flags |= ModBit::Windows;
    composeKey(key);
}
