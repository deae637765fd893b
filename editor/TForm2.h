#pragma once

#include "editor/KeyboardTable.h"
#include "platform/TForm.h"
#include "platform/TTimer.h"
#include "state/EditorWindowLink.h"
#include "state/SharedState.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>

// The keystroke editor, captioned "109 Key Keyboard": the macro of one keypad key is composed
// here on an on-screen Japanese 109-key keyboard. Created once at start-up, hidden until a key
// of the keypad window is chosen. Shares the program's state; does not own it.
//
// Errors: the handlers let the platform's errors escape (FileOpenError for a missing or
// unreadable key picture, ConvertError for a code string that is not a number); the platform's
// event dispatch stops the handler at that step and shows the message.
//
// The work is spread over several files: TForm2.cpp builds the window, KeyImages.cpp holds the
// key images' handlers, Composition.cpp composes a stroke, ModifierKeys.cpp locks and releases
// the modifier keys, TextHelpers.cpp holds the small text helpers.
class TForm2 final : public TForm, public EditorWindowLink {
public:
    explicit TForm2(SharedState& state);

    // What the keypad window fills and shows when it opens a key here.
    TStrings& KeyNumLines() override { return KeyNum->Lines(); }
    TStrings& KeyCodeLines() override { return KeyCode->Lines(); }
    TStrings& LineBufLines() override { return LineBuf->Lines(); }
    QString KeyCodexText() const override { return KeyCodex->Text(); }
    void SetKeyCodexText(const QString& text) override { KeyCodex->SetText(text); }
    void SetStrokeCountCaption(const QString& caption) override { Text_Lines->SetCaption(caption); }
    void SetKeyNameCaption(const QString& caption) override { Key_Number->SetCaption(caption); }
    void ShowEditorWindow() override { Show(); }

    // Labels and the NumLock indicator.
    TLabel* Label38 = nullptr;    // "Characters:"
    TLabel* Text_Lines = nullptr; // number of keystrokes in the macro
    TLabel* Label138 = nullptr;   // "Key:"
    TLabel* Key_Number = nullptr; // name of the keypad key being edited
    TLabel* Label115 = nullptr;   // "NumLock"
    TShape* NumShape = nullptr;   // green while the editor's NumLock is on
    // Captions of the hidden stroke lists ("decimal", "hexadecimal"); never shown.
    TLabel* Dec_Label = nullptr;
    TLabel* Hex_Label = nullptr;

    // Command buttons: cancel, program, delete all, delete.
    TSpeedButton* SpeedButton1 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;
    TSpeedButton* SpeedButton4 = nullptr;

    // The composed macro text, shown.
    TEdit* KeyCodex = nullptr;
    // Hidden stroke lists: display segments, stroke lines, hex view, segment lengths.
    TMemo* KeyCode = nullptr;
    TMemo* KeyNum = nullptr;
    TMemo* Hex_Text = nullptr;
    TMemo* LineBuf = nullptr;

    TImage* Image1 = nullptr;                        // the keyboard body under the key images
    TTimer Timer1;                                   // double-click window of the modifier keys
    static constexpr unsigned kTimer1Interval = 400; // ms

    // The image of `key`, which must be a row of kKeyboardKeys.
    TImage& keyImage(const KeyboardKey& key) const;

    // --- Key images (KeyImages.cpp). Any mouse button works, anywhere on the image. ---
    // Press of every key but the modifier keys: shows the key's pressed picture.
    void KeyMouseDown(const KeyboardKey& key);
    // Release of the keys without behaviour of their own: shows the normal picture, then
    // composes the key's stroke.
    void KeyMouseUp(const KeyboardKey& key);
    // Release of a numeric-pad digit: as KeyMouseUp, but under a locked Alt with NumLock on
    // (and no Shift or Ctrl) the digit is first added to the Alt code.
    void NumPadDigitMouseUp(const KeyboardKey& key);
    // NumLock: toggles the editor's NumLock state; composes nothing.
    void KeyNum1LMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Windows keys: one stroke "START" with the Windows bit.
    void WINMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Image2MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // --- Modifier keys (ModifierKeys.cpp): a double click locks, a single click releases. ---
    void KeyShift1LMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyShift1LMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyShift2LMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyShift2LMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyCtrl1LMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyCtrl1LMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyCtrl2LMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyCtrl2LMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyAlt1LMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyAlt1LMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyAlt2LMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KeyAlt2LMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Tick of Timer1 (every 400 ms while enabled): ends the double-click window.
    void Timer1Timer(TObject* Sender);

    // --- Composition (Composition.cpp) ---
    // Composes one stroke of the key with these texts under the held modifiers and the NumLock
    // state: appends its display segment (or extends the running Alt code's), its stroke line
    // and its hex line, unless the macro is full (30 strokes). `codeString` is "," followed by
    // the HID usage in decimal and is recorded exactly as passed. Throws ConvertError, before
    // changing anything, when the usage is not a decimal number.
    void Spec_Key_Prc(QString baseText, QString alternateText, QString codeString);

    // --- Commands (Commands.cpp) ---
    // Cancel: back to the keypad window; nothing is saved.
    void SpeedButton1Click(TObject* Sender);
    // Program: with the keypad found, builds the programming record, saves the macro in the
    // slot files of Key_No as one unit and asks the keypad window to send it, then closes the
    // editor. Without a keypad it says so and keeps the macro in the open editor. A macro the
    // keypad cannot take or the files cannot hold (SlotFormatError, naming the stroke and the
    // file it came from) or a slot file that cannot be written (FileCreateError) stop the
    // command before anything is sent: the editor stays open and the slot keeps its files.
    void SpeedButton2Click(TObject* Sender);
    // Delete all: empties the macro; held modifiers stay held.
    void SpeedButton3Click(TObject* Sender);
    // Delete: removes the last display segment with the strokes it stands for.
    void SpeedButton4Click(TObject* Sender);
    // Every way of closing the editor ends here: the modifier and Alt-code state is reset and
    // the keypad window, refreshed, comes back.
    void FormClose(TObject* Sender, TCloseAction& Action);

    // --- Text helpers (TextHelpers.cpp) ---
    // Appends "Shift+", "Alt+" and "Ctrl+" to Mod_Text for the held modifiers it lacks.
    void SP_Key_Text();
    // Cuts the display segment just removed from the lists off the end of KeyCodex, or
    // empties KeyCodex when no stroke is left; Macro_Text follows.
    void GetText();
    // Reads the first two characters of `text` as a hexadecimal byte; 0 when there are fewer
    // or either is not a hexadecimal digit. `digits` is not used (callers pass 2).
    std::uint8_t StrHex(QString text, std::uint8_t digits);

private:
    void buildControls();
    void buildKeyImages();
    void connectKeyImage(TImage& image, const KeyboardKey& key);

    // Loads AppPath\BMP\<fileName> into `image`, read afresh from the file at every call.
    void loadKeyPicture(TImage& image, std::string_view fileName);

    void windowsKeyMouseUp(const KeyboardKey& key);
    void composeKey(const KeyboardKey& key);

    TImage& modifierImage(const ModifierKey& key) const;
    void modifierMouseDown(const ModifierKey& key);
    void modifierMouseUp(const ModifierKey& key);
    void lockModifier(const ModifierKey& key);
    void releaseModifier(const ModifierKey& key);
    void rewriteOneDigitAltCode();

    void deleteLastLine(TMemo& memo);

    // The modifier line: the provisional last KeyCode line naming the locked modifiers.
    void removeModifierLine();
    void showModifierLine();

    SharedState& m_state;
    std::array<TImage*, kKeyboardKeyCount> m_keyImages{};
};
