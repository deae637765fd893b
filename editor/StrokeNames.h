#pragma once

// Readable names of the keystrokes a macro sends, as the simulated keypad and padprog-cli
// print them.

#include "device/KeyStroke.h"

#include <cstdint>
#include <span>
#include <string>

// The byte in two upper-case hexadecimal digits: "1F".
std::string HexByte(std::uint8_t byte);

// "LShift+a", "LCtrl+LAlt+Delete", "b": the modifiers by their HID names, then the key by its
// legend on the editor's keyboard ("usage 0x73" for a usage no key of it sends).
std::string DescribeStroke(const KeyStroke& stroke);

// "LShift+a (02 04), b (00 05)": each stroke with its modifier byte and usage in hexadecimal;
// empty for no strokes.
std::string DescribeStrokes(std::span<const KeyStroke> strokes);
