#pragma once

// The keypad window's client area, in pixels, and the wait, in milliseconds, its making takes
// before it is shown. The start-up benchmark's bare baseline window takes the same, so it
// must stay free of anything but constants.
inline constexpr int kKeypadClientWidth = 301;
inline constexpr int kKeypadClientHeight = 521;
inline constexpr unsigned kKeypadStartupWaitMs = 100;
