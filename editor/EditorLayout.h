#pragma once

// Where the editor's keyboard and command buttons lie in its client area. The window is built
// from these; tests that drive it from outside its process find its controls by them.

#include "platform/Types.h"

// The keyboard's body (Image1), under the key images.
inline constexpr ControlBounds kKeyboardBounds{0, 0, 970, 280};

// The box that shows the macro (KeyCodex), under the command buttons.
inline constexpr ControlBounds kMacroTextBounds{20, 364, 937, 27};

// The command buttons under the keyboard, in one row.
inline constexpr int kCommandButtonTop = 298;
inline constexpr int kCommandButtonWidth = 120;
inline constexpr int kCommandButtonHeight = 33;
constexpr ControlBounds CommandButtonAt(int left) {
    return {left, kCommandButtonTop, kCommandButtonWidth, kCommandButtonHeight};
}
inline constexpr ControlBounds kCancelButtonBounds = CommandButtonAt(22);      // SpeedButton1
inline constexpr ControlBounds kProgramButtonBounds = CommandButtonAt(152);    // SpeedButton2
inline constexpr ControlBounds kDeleteAllButtonBounds = CommandButtonAt(282);  // SpeedButton3
inline constexpr ControlBounds kDeleteLastButtonBounds = CommandButtonAt(412); // SpeedButton4
