#pragma once

#include "app/SharedState.h"
#include "platform/TForm.h"
#include "platform/TTimer.h"

#include <array>

// The keystroke editor, captioned "109 Key Keyboard": the macro of one keypad key is composed
// here on an on-screen Japanese 109-key keyboard. Created once at start-up, hidden until a key
// of the keypad window is chosen. Shares the program's state; does not own it.
class TForm2 final : public TForm {
public:
    explicit TForm2(SharedState& state);

    // Labels and the NumLock indicator.
    TLabel* Label38 = nullptr;    // "Characters:"
    TLabel* Text_Lines = nullptr; // number of keystrokes in the macro
    TLabel* Label138 = nullptr;   // "Key:"
    TLabel* Key_Number = nullptr; // name of the keypad key being edited
    TLabel* Label115 = nullptr;   // "NumLock"
    TShape* NumShape = nullptr;   // green while the editor's NumLock is on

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

    TImage* Image1 = nullptr; // the keyboard body under the key images
    TTimer Timer1;            // double-click window of the modifier keys

private:
    void buildControls();

    SharedState& m_state;
};
