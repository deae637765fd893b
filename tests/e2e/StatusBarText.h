#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// Reading a picture of a window as a user reads it: whether a box shows anything, and which
// status text the keypad window's status bar shows. The picture is of the window's client
// area, with `scale` picture pixels to the window's pixel (2 on an output of scale 2).

// The sunken border of the status bar and of a text box, in window pixels.
inline constexpr int kSunkenFrame = 2;

// Whether `area` of `window` (in picture pixels), short of a frame `frame` pixels wide, shows
// anything drawn.
bool ShowsInk(const QImage& window, const QRect& area, int frame = 0);

// The status bar text the keypad window shows in `window`: of all the status texts, the one
// whose ink, drawn in the status bar's font at that scale, matches the ink in the bar best.
// Empty when the bar shows nothing.
QString StatusTextShown(const QImage& window, int scale = 1);
