/*
 * Paints the keypad window's key caps and the command buttons' word glyphs as opaque RGB images on
 * the window's and the buttons' own background colours. drawKeypadKey() draws a dark rim, then a
 * face that is blue when Marked and dark otherwise, then a highlight line. Except for BlankCap, it
 * adds an indicator dot near the face's upper right corner, which glows green when Marked.
 */
#include "assets/KeypadPictures.h"

#include "assets/Drawing.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

// The keypad window is white; the caps' rounded corners blend into it.
const QColor kKeypadWindowColour(Qt::white);
const QColor kRimColour(0x1c, 0x1f, 0x23);
const QColor kDarkFaceTop(0x4a, 0x4f, 0x57);
const QColor kDarkFaceBottom(0x30, 0x34, 0x3a);
const QColor kLitFaceTop(0x4f, 0xa3, 0xf0);
const QColor kLitFaceBottom(0x1d, 0x62, 0xb8);
const QColor kIndicatorOff(0x5d, 0x62, 0x6a);
const QColor kIndicatorOn(0x5c, 0xf0, 0x6e);
const QColor kIndicatorGlow(0x5c, 0xf0, 0x6e, 0);
const QColor kHighlight(255, 255, 255, 60);

constexpr qreal kCapMargin = 1.5;
constexpr qreal kCapRadius = 8;
constexpr qreal kFaceRadius = 6;
constexpr qreal kFaceSide = 5;
constexpr qreal kFaceTop = 4;
constexpr qreal kFaceBottom = 9;
constexpr qreal kIndicatorRadius = 3.5;
constexpr qreal kGlowRadius = 8;
constexpr QPointF kIndicatorFromTopRight{-13, 12};

const QColor kButtonColour(0xf0, 0xf0, 0xf0);
constexpr int kGlyphTextSize = 15;
constexpr qreal kGlyphPadding = 4;

} // namespace

QImage drawKeypadKey(QSize size, KeypadKeyLook look) {
    // RGB888 has no alpha; the area outside the rounded cap keeps the white fill, matching the
    // window.
    QImage image(size, QImage::Format_RGB888);
    image.fill(kKeypadWindowColour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QRectF cap =
        QRectF(QPointF(), size).adjusted(kCapMargin, kCapMargin, -kCapMargin, -kCapMargin);
    painter.setBrush(kRimColour);
    painter.drawRoundedRect(cap, kCapRadius, kCapRadius);

    // The face is inset 5 px at the sides, 4 at the top and 9 at the bottom, leaving a deeper rim
    // below.
    const QRectF face = cap.adjusted(kFaceSide, kFaceTop, -kFaceSide, -kFaceBottom);
    const bool lit = look == KeypadKeyLook::Marked;
    painter.setBrush(verticalGradient(face, lit ? kLitFaceTop : kDarkFaceTop,
                                      lit ? kLitFaceBottom : kDarkFaceBottom));
    painter.drawRoundedRect(face, kFaceRadius, kFaceRadius);
    painter.setPen(QPen(kHighlight, 1));
    // The line starts and ends one face radius in from the corners, so it stays on the straight
    // top edge, 1 px below it.
    painter.drawLine(face.topLeft() + QPointF(kFaceRadius, 1),
                     face.topRight() + QPointF(-kFaceRadius, 1));

    if (look == KeypadKeyLook::BlankCap) {
        return image;
    }
    // The indicator is centred 13 px left of and 12 px below the face's top-right corner.
    const QPointF indicator = face.topRight() + kIndicatorFromTopRight;
    painter.setPen(Qt::NoPen);
    if (lit) {
        // The glow fades from the lit green to the same green at zero alpha 8 px out, so its edge
        // does not darken.
        QRadialGradient glow(indicator, kGlowRadius);
        glow.setColorAt(0, kIndicatorOn);
        glow.setColorAt(1, kIndicatorGlow);
        painter.setBrush(glow);
        painter.drawEllipse(indicator, kGlowRadius, kGlowRadius);
    }
    // The dot is painted over the glow, so its centre stays solid.
    painter.setBrush(lit ? kIndicatorOn : kIndicatorOff);
    painter.drawEllipse(indicator, kIndicatorRadius, kIndicatorRadius);
    return image;
}

QImage drawCommandGlyph(const QString& word, QColor ink) {
    QImage image(kCommandGlyphSize, QImage::Format_RGB888);
    image.fill(kButtonColour);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The glyph is padded 4 px at the sides only.
    const QRectF area =
        QRectF(QPointF(), kCommandGlyphSize).adjusted(kGlyphPadding, 0, -kGlyphPadding, 0);
    // The word shrinks from 15 px until it fits the padded width, down to the 7 px floor.
    painter.setFont(fittedPictureFont(word, kGlyphTextSize, QFont::Normal, area.width()));
    painter.setPen(ink);
    painter.drawText(area, Qt::AlignCenter, word);
    return image;
}
