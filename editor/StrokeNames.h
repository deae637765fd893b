#pragma once

// Readable names of the keystrokes a macro sends, as the simulated keypad and padprog-cli
// print them.

#include "device/KeyStroke.h"
#include "device/StrokeNameTable.h"

#include <span>
#include <string>

// "LShift+a", "LCtrl+LAlt+Delete", "b": the modifiers by their names (the top bit as the
// keypad takes it, the right GUI key: "RWin"), then the key by its legend on the editor's
// keyboard ("usage 0x73" for a usage no key of it sends).
std::string DescribeStroke(const KeyStroke& stroke);

// "LShift+a (02 04), b (00 05)": each stroke with its modifier byte and usage in hexadecimal;
// empty for no strokes.
std::string DescribeStrokes(std::span<const KeyStroke> strokes);
