#pragma once

// The text the editor shows for one stroke and the KeyNum line it writes for it, from the
// modifier byte and the texts of the key clicked. The composition step uses them for every key
// the user clicks; the command-line import uses them for strokes written without their text.

#include "device/KeyStroke.h"

#include <QString>
#include <cstdint>
#include <optional>

// Usages that choose their text by their own rule: the letters a to z, and the numeric pad's
// digits and decimal point.
bool IsLetterUsage(int usage);
bool IsPadUsage(int usage);

// The display segment of an ordinary stroke (not part of an Alt code): the prefix of the
// modifiers in `modFlags` ("Ctrl+Shift+"), then the key's base or alternate text as the
// modifiers and the NumLock bit choose.
QString StrokeText(std::uint8_t modFlags, int usage, const QString& baseText,
                   const QString& alternateText);

// StrokeText of `stroke` with the texts of the editor's key that sends its usage; nullopt when
// no key of the editor sends it.
std::optional<QString> EditorStrokeText(const KeyStroke& stroke);

// The KeyNum line the editor writes for `stroke`: the modifier byte in decimal followed by the
// code string of the key that sends its usage ("2,04"), or by a comma and the usage in decimal
// when no key sends it.
QString EditorStrokeLine(const KeyStroke& stroke);
