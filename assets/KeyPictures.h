#pragma once

// The pictures of the editor's on-screen keyboard: every key cap in its looks, and the blank
// keyboard body the key images lie on.

#include "assets/KeyLegends.h"
#include "editor/KeyboardTable.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <cstdint>

enum class KeyLook : std::uint8_t {
    Normal,  // key up
    Pressed, // held down: the cap sinks and its face darkens
    Locked,  // modifier locked by a double click: sunk, lit face and a lock mark
};

// Size of the keyboard body picture, in pixels.
inline constexpr QSize kKeyboardBodySize{970, 280};

// The colour of the keyboard body; key pictures blend their edges into it.
QColor keyboardBodyColour();

// The picture of `key` in `look`, key.width x key.height pixels, transparent outside the cap.
QImage drawKeyPicture(const KeyboardKey& key, const KeyLegend& legend, KeyLook look);

// The blank keyboard body, kKeyboardBodySize, transparent outside its rounded outline.
QImage drawKeyboardBody();
