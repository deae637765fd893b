#pragma once

// Drawing helpers shared by every picture.
//
// The faces every picture is drawn with. Latin text takes DejaVu Sans (Debian's
// fonts-dejavu-core); kana and kanji fall back to IPA P Gothic (fonts-ipafont-gothic). Sizes
// are in pixels, so no picture depends on a display's resolution.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

// Throws std::runtime_error naming the missing face and the Debian package that brings it.
void requirePictureFonts();

// Latin face first, Japanese face for the characters the Latin face lacks.
QFont pictureFont(int pixelSize, QFont::Weight weight);

// The font for `text` at `pixelSize`, made smaller until the text fits `width` pixels or the
// size reaches the smallest that stays readable.
QFont fittedPictureFont(const QString& text, int pixelSize, QFont::Weight weight, qreal width);

// True when `text` holds kana or kanji; the Japanese face has no bold cut, so such text is
// drawn at normal weight.
bool holdsJapanese(const QString& text);

// A gradient from `top` at the top edge of `over` to `bottom` at its bottom edge.
QLinearGradient verticalGradient(const QRectF& over, QColor top, QColor bottom);
