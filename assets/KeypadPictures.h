#pragma once

// Pictures of the keypad window's keys and of the editor's command buttons. All are opaque
// 24-bit pictures (Format_RGB888), as the windows show them without transparency.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

enum class KeypadKeyLook : std::uint8_t {
    BlankCap, // the built-in cap every key starts with; legends are laid over it
    Plain,    // slot without a macro: dark cap, indicator off
    Marked,   // slot holding a macro, or key held down: lit cap, indicator on
};

// Sizes in pixels.
inline constexpr QSize kKeypadKeySize{71, 71};
inline constexpr QSize kKeypadEnterKeySize{72, 145};
inline constexpr QSize kCommandGlyphSize{107, 33};

// A keypad key cap of `size` pixels on the keypad window's white.
QImage drawKeypadKey(QSize size, KeypadKeyLook look);

// A command button's glyph, kCommandGlyphSize: `word` centred in `ink` on the button colour.
QImage drawCommandGlyph(const QString& word, QColor ink);
