/*
 * Paints the editor keyboard's key caps and body with QPainter. drawKeyPicture() builds a CapShape
 * for the key's outline and insets it twice: by the outline margin, then to a raised or sunk face.
 * It fills rim and face with vertical gradients and adds a highlight or shadow clipped to the
 * face. It then hands the face's legend area to drawLegend, which chooses sizes and corners by the
 * legend's layout. A locked look also gets a lock mark. drawKeyboardBody() paints the plain
 * rounded body.
 */
#include "assets/KeyPictures.h"

#include "assets/Drawing.h"
#include "platform/Utf8View.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <string_view>

namespace {

// How far each edge moves inward, in pixels.
struct Insets {
    qreal left, top, right, bottom;
};

// The rim pair shades the whole cap; the face pair shades the inset face.
struct CapColours {
    QColor rimTop, rimBottom, faceTop, faceBottom;
};

// A raised cap shows a deep lower rim; a sunk one sits lower with its face nearer the bottom.
constexpr qreal kOutlineMargin = 0.5;
// Both faces are equally tall; the sunk one is shifted 2 px down. E.g. a cap 39 px high after the
// outline margin gives a face of 39 - 1.5 - 5 = 32.5 px raised, and 39 - 3.5 - 3 = 32.5 px sunk.
constexpr Insets kRaisedFace{3, 1.5, 3, 5};
constexpr Insets kSunkFace{3, 3.5, 3, 3};
constexpr qreal kCapRadius = 4;
constexpr qreal kFaceRadius = 3;
constexpr qreal kLegendPadding = 2;
// Height of the shadow band along the top of a sunk face.
constexpr qreal kSunkShadowDepth = 3;

// The main Enter key is an inverted L: its lower part starts right of the "]" key beside it.
constexpr std::string_view kInvertedLKey = "KeyEnter1L";
// The lower part starts 11 px in from the key's left edge and the upper part is 41 px tall, both
// in key coordinates before any inset.
constexpr qreal kInvertedLNotch = 11;
constexpr qreal kInvertedLUpperHeight = 41;

const QColor kBodyColour(0x2a, 0x2d, 0x32);
const QColor kBodyEdge(0x4d, 0x52, 0x5a);
constexpr qreal kBodyRadius = 10;

// Each set is rim top, rim bottom, face top, face bottom.
const CapColours kNormalColours{QColor(0xb7, 0xbc, 0xc4), QColor(0x86, 0x8c, 0x95),
                                QColor(0xfb, 0xfc, 0xfd), QColor(0xe4, 0xe7, 0xeb)};
const CapColours kPressedColours{QColor(0x98, 0x9e, 0xa7), QColor(0x78, 0x7e, 0x87),
                                 QColor(0xcc, 0xd0, 0xd6), QColor(0xc2, 0xc6, 0xcd)};
const CapColours kLockedColours{QColor(0xc9, 0x8f, 0x1c), QColor(0x9c, 0x6a, 0x0c),
                                QColor(0xff, 0xdb, 0x7a), QColor(0xf4, 0xb8, 0x3e)};
// Translucent black that fades to transparent across a sunk face's top band.
const QColor kSunkShadow(0, 0, 0, 90);
const QColor kRaisedHighlight(255, 255, 255, 200);
const QColor kLatinInk(0x1b, 0x1f, 0x24);
const QColor kKanaInk(0x2a, 0x55, 0x9c);
const QColor kLockInk(0x5a, 0x3c, 0x00);

// Legend sizes in pixels.
constexpr int kSingleLineSize = 12;
constexpr int kTwoLineSize = 10;
constexpr int kThreeLineSize = 9;
constexpr int kSymbolSize = 17;
constexpr int kShiftedSignSize = 11;
constexpr int kBaseSignSize = 13;
constexpr int kCapitalSize = 15;
constexpr int kKanaSize = 12;
constexpr int kSmallKanaSize = 10;
constexpr int kPadDigitSize = 15;
constexpr int kPadFunctionSize = 10;
constexpr int kPadArrowSize = 13; // an arrow alone is drawn larger than a word

// The application key's menu and the Windows key's panes, in pixels.
constexpr QSizeF kMenuIconSize{10, 13};
constexpr int kMenuIconLines = 3;
constexpr qreal kMenuLineInset = 2.5;
constexpr qreal kPaneSize = 5;
constexpr qreal kPaneGap = 1;
// Pen width for the menu box, its lines and the lock shackle.
constexpr qreal kIconPen = 1.2;

// The lock mark of a locked modifier, at the face's upper right corner.
constexpr QSizeF kLockBody{7, 5};
constexpr QSizeF kLockShackle{5, 6};
// Gap between the lock mark and the face's top and right edges.
constexpr qreal kLockInset = 2;

// A cap outline: a rounded rectangle, or the inverted L of the main Enter key.
struct CapShape {
    QRectF bounds;
    bool invertedL = false;
    qreal notchX = 0;      // left edge of the inverted L's lower part
    qreal upperBottom = 0; // bottom edge of the inverted L's upper part

    // The notch moves right by the left inset and the upper part's bottom moves up by the bottom
    // inset, so the rim around the L's inner edges is as wide as along its outer ones.
    CapShape inset(const Insets& by) const {
        return CapShape{bounds.adjusted(by.left, by.top, -by.right, -by.bottom), invertedL,
                        notchX + by.left, upperBottom - by.bottom};
    }

    // An inverted L is the union of two rounded rectangles: the full-width upper part down to
    // upperBottom, and the bar from notchX to the right edge over the full height. The concave
    // corner where they meet stays sharp.
    QPainterPath path(qreal radius) const {
        QPainterPath outline;
        if (!invertedL) {
            outline.addRoundedRect(bounds, radius, radius);
            return outline;
        }
        QPainterPath upper;
        upper.addRoundedRect(
            QRectF(bounds.left(), bounds.top(), bounds.width(), upperBottom - bounds.top()), radius,
            radius);
        QPainterPath lower;
        lower.addRoundedRect(QRectF(notchX, bounds.top(), bounds.right() - notchX, bounds.height()),
                             radius, radius);
        return upper.united(lower);
    }

    // Where the legend goes: the whole face, or the upright bar of the inverted L.
    QRectF legendArea() const {
        const QRectF area =
            invertedL ? QRectF(notchX, bounds.top(), bounds.right() - notchX, bounds.height())
                      : bounds;
        // The padding is 2 px at the sides and 1 px at the top and bottom.
        return area.adjusted(kLegendPadding, kLegendPadding / 2, -kLegendPadding,
                             -kLegendPadding / 2);
    }
};

// Legends are bold where the face has a bold cut.
QFont::Weight legendWeight(const QString& text) {
    return holdsJapanese(text) ? QFont::Normal : QFont::Bold;
}

// Shrinks from pixelSize to fit the width, at the weight the text itself calls for.
QFont fittedFont(const QString& text, int pixelSize, qreal width) {
    return fittedPictureFont(text, pixelSize, legendWeight(text), width);
}

void drawLegendText(QPainter& painter, const QRectF& area, Qt::Alignment alignment,
                    std::string_view text, int pixelSize, QColor ink) {
    // Empty text returns before any font is measured.
    if (text.empty()) {
        return;
    }
    const QString legend = fromUtf8View(text);
    // Only the width is fitted; the text's height is not checked against the area.
    painter.setFont(fittedFont(legend, pixelSize, area.width()));
    painter.setPen(ink);
    painter.drawText(area, static_cast<int>(alignment), legend);
}

// Lines split at '\n', one size for all, the block centred on the area.
void drawCentredLines(QPainter& painter, const QRectF& area, std::string_view text) {
    // Empty text still splits into one empty line, so lines.size() is at least 1 and the table
    // index below never drops under 0.
    const QStringList lines = fromUtf8View(text).split(u'\n');
    constexpr int kSizeByLineCount[] = {kSingleLineSize, kTwoLineSize, kThreeLineSize};
    // One line gives 12 px, two give 10, and three or more give 9.
    int pixelSize = kSizeByLineCount[std::min<qsizetype>(lines.size(), 3) - 1];
    for (const QString& line : lines) {
        // The block takes the smallest size any line needs, so all lines share one size. E.g.
        // lines fitting at 10 and 8 are both drawn at 8.
        pixelSize = std::min(pixelSize, fittedFont(line, pixelSize, area.width()).pixelSize());
    }
    // Line height is measured on the bold font, even for lines drawn at normal weight.
    const qreal lineHeight = QFontMetricsF(pictureFont(pixelSize, QFont::Bold)).height();
    // The block starts half its total height above the area's centre. E.g. two lines of height 12
    // centred at y = 20 start at y = 8.
    qreal top = area.center().y() - lineHeight * static_cast<qreal>(lines.size()) / 2;
    painter.setPen(kLatinInk);
    for (const QString& line : lines) {
        painter.setFont(pictureFont(pixelSize, legendWeight(line)));
        painter.drawText(QRectF(area.left(), top, area.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, line);
        top += lineHeight;
    }
}

void drawWindowsLogo(QPainter& painter, const QRectF& area) {
    // A 2 x 2 grid of 5 px panes with 1 px gaps, 11 px square, centred on the area.
    const qreal side = 2 * kPaneSize + kPaneGap;
    const QPointF origin = area.center() - QPointF(side / 2, side / 2);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            painter.fillRect(QRectF(origin.x() + column * (kPaneSize + kPaneGap),
                                    origin.y() + row * (kPaneSize + kPaneGap), kPaneSize,
                                    kPaneSize),
                             kLatinInk);
        }
    }
}

void drawMenuIcon(QPainter& painter, const QRectF& area) {
    QRectF menu(QPointF(), kMenuIconSize);
    menu.moveCenter(area.center());
    painter.setPen(QPen(kLatinInk, kIconPen));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(menu);
    // Three lines split the 13 px box height into four equal steps, at 3.25, 6.5 and 9.75 px below
    // its top.
    const qreal step = menu.height() / (kMenuIconLines + 1);
    for (int line = 1; line <= kMenuIconLines; ++line) {
        const qreal y = menu.top() + step * line;
        painter.drawLine(QPointF(menu.left() + kMenuLineInset, y),
                         QPointF(menu.right() - kMenuLineInset, y));
    }
}

void drawLegend(QPainter& painter, const QRectF& area, const KeyLegend& legend) {
    const Qt::Alignment upperLeft = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment lowerLeft = Qt::AlignLeft | Qt::AlignBottom;
    const Qt::Alignment upperRight = Qt::AlignRight | Qt::AlignTop;
    const Qt::Alignment lowerRight = Qt::AlignRight | Qt::AlignBottom;
    // Each layout draws only the legend fields it uses and ignores the rest.
    switch (legend.layout) {
    case LegendLayout::Centred:
        drawCentredLines(painter, area, legend.centre);
        break;
    case LegendLayout::Symbol:
        drawLegendText(painter, area, Qt::AlignCenter, legend.centre, kSymbolSize, kLatinInk);
        break;
    // Character and Letter differ only in the upper-left size: 15 px for a Letter's capital, 11 px
    // for a Character's shifted sign.
    case LegendLayout::Character:
    case LegendLayout::Letter: {
        const bool letter = legend.layout == LegendLayout::Letter;
        drawLegendText(painter, area, upperLeft, legend.upperLeft,
                       letter ? kCapitalSize : kShiftedSignSize, kLatinInk);
        drawLegendText(painter, area, lowerLeft, legend.lowerLeft, kBaseSignSize, kLatinInk);
        // The right-hand corners use the kana ink; the upper one takes the smaller size.
        drawLegendText(painter, area, upperRight, legend.upperRight, kSmallKanaSize, kKanaInk);
        drawLegendText(painter, area, lowerRight, legend.lowerRight, kKanaSize, kKanaInk);
        break;
    }
    // PadKey draws only the left-hand corners.
    case LegendLayout::PadKey:
        drawLegendText(painter, area, upperLeft, legend.upperLeft, kPadDigitSize, kLatinInk);
        // A one-unit lower legend, such as an arrow, is drawn at 13 px; a longer word is drawn at
        // 10 px.
        drawLegendText(painter, area, lowerLeft, legend.lowerLeft,
                       fromUtf8View(legend.lowerLeft).size() == 1 ? kPadArrowSize
                                                                  : kPadFunctionSize,
                       kLatinInk);
        break;
    case LegendLayout::WindowsLogo:
        drawWindowsLogo(painter, area);
        break;
    case LegendLayout::MenuIcon:
        drawMenuIcon(painter, area);
        break;
    }
}

void drawLockMark(QPainter& painter, const QRectF& face) {
    // The body's top is the inset plus half the shackle height below the face top. The shackle,
    // centred on that edge, therefore reaches up to exactly 2 px below the face top.
    const QRectF body(face.right() - kLockInset - kLockBody.width(),
                      face.top() + kLockInset + kLockShackle.height() / 2, kLockBody.width(),
                      kLockBody.height());
    QRectF shackle(QPointF(), kLockShackle);
    shackle.moveCenter(QPointF(body.center().x(), body.top()));
    painter.setPen(QPen(kLockInk, kIconPen));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: 0 to 180 draws only the upper half, an arch standing
    // on the body's top edge.
    painter.drawArc(shackle, 0, 180 * 16);
    painter.fillRect(body, kLockInk);
}

} // namespace

QColor keyboardBodyColour() {
    return kBodyColour;
}

QImage drawKeyPicture(const KeyboardKey& key, const KeyLegend& legend, KeyLook look) {
    // Everything outside the cap stays fully transparent.
    QImage image(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    // Only this key name gets the L outline; every other key is a rounded rectangle.
    const bool invertedL = key.name == kInvertedLKey;
    // The half-pixel margin keeps the antialiased outer edge from being cut at the image border.
    const CapShape cap =
        CapShape{QRectF(0, 0, key.width, key.height), invertedL, kInvertedLNotch,
                 kInvertedLUpperHeight}
            .inset({kOutlineMargin, kOutlineMargin, kOutlineMargin, kOutlineMargin});
    // Pressed and Locked both sink the cap; only their colours and the lock mark tell them apart.
    const bool sunk = look != KeyLook::Normal;
    const CapShape face = cap.inset(sunk ? kSunkFace : kRaisedFace);
    const CapColours& colours = look == KeyLook::Normal    ? kNormalColours
                                : look == KeyLook::Pressed ? kPressedColours
                                                           : kLockedColours;

    // Each gradient runs top to bottom over its own shape: the rim over the whole cap, the face
    // over the face alone.
    painter.fillPath(cap.path(kCapRadius),
                     verticalGradient(cap.bounds, colours.rimTop, colours.rimBottom));
    const QPainterPath facePath = face.path(kFaceRadius);
    painter.fillPath(facePath, verticalGradient(face.bounds, colours.faceTop, colours.faceBottom));
    // The clip keeps the shadow or highlight inside the face's rounded corners; restore() drops
    // the clip and pen before the legend is drawn.
    painter.save();
    painter.setClipPath(facePath);
    if (sunk) {
        const QRectF shadow(face.bounds.left(), face.bounds.top(), face.bounds.width(),
                            kSunkShadowDepth);
        painter.fillRect(shadow, verticalGradient(shadow, kSunkShadow, Qt::transparent));
    } else {
        painter.setPen(QPen(kRaisedHighlight, 1));
        // The line sits half a pixel below the face top so it covers one pixel row. E.g. a raised
        // face top of 2 puts the line at 2.5, filling row 2.
        painter.drawLine(QPointF(face.bounds.left(), face.bounds.top() + kOutlineMargin),
                         QPointF(face.bounds.right(), face.bounds.top() + kOutlineMargin));
    }
    painter.restore();

    // The legend sits on the face, so it moves 2 px down with the face when the key sinks.
    drawLegend(painter, face.legendArea(), legend);
    // The lock mark is drawn after the legend, so it lies over any text in that corner.
    if (look == KeyLook::Locked) {
        drawLockMark(painter, face.bounds);
    }
    return image;
}

QImage drawKeyboardBody() {
    QImage image(kKeyboardBodySize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px edge pen fully inside the 970 x 280 image.
    const QRectF outline =
        QRectF(QPointF(), kKeyboardBodySize)
            .adjusted(kOutlineMargin, kOutlineMargin, -kOutlineMargin, -kOutlineMargin);
    painter.setPen(QPen(kBodyEdge, 1));
    painter.setBrush(kBodyColour);
    painter.drawRoundedRect(outline, kBodyRadius, kBodyRadius);
    return image;
}
