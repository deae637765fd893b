#pragma once

#include <QString>

// The number of keystrokes a display segment stands for when it is the text of an Alt code:
// "Alt+" followed by digits joined by plus signs ("Alt+9+4" stands for 2). Returns 0 for any
// other text, which stands for one keystroke. The stroke counts of Alt codes are not kept in
// the slot files; this recovers them when a macro is loaded.
int AltCodeStrokeCount(const QString& segment);
