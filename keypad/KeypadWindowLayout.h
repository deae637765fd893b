#pragma once

// Where the keypad window's controls besides the keys lie in its client area, and the status
// bar's font. The window is built from these; tests that drive it from outside its process
// find its controls by them.

#include "platform/Types.h"

inline constexpr ControlBounds kModeButtonBounds{96, 462, 113, 33}; // BitBtn1
inline constexpr ControlBounds kStatusBarBounds{0, 488, 301, 33};   // StatusBar
inline const TFont kStatusBarFont{QStringLiteral("Tahoma"), 13, true, clBlack};
