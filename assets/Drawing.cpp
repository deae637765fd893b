/*
 * Picks and sizes the faces every picture is drawn with and offers small painting helpers.
 * requirePictureFonts() checks both faces up front. pictureFont() lists them as a family fallback
 * chain. fittedPictureFont() shrinks a font one pixel at a time until the text fits.
 */
#include "assets/Drawing.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <array>
#include <stdexcept>

namespace {

struct RequiredFace {
    const char* family;
    const char* package;
};

constexpr RequiredFace kLatinFace{"DejaVu Sans", "fonts-dejavu-core"};
constexpr RequiredFace kJapaneseFace{"IPAPGothic", "fonts-ipafont-gothic"};

// Kana, kanji and the Japanese punctuation start at the CJK Symbols and Punctuation block.
constexpr char16_t kFirstJapaneseCodePoint = 0x3000;

// Shrinking stops at this size even when the text still does not fit, so very long text can
// overflow its width.
constexpr int kSmallestPixelSize = 7;

} // namespace

void requirePictureFonts() {
    const QStringList families = QFontDatabase::families();
    // The Latin face is checked first, so when both are missing only the Latin one is named.
    for (const RequiredFace& face : std::array{kLatinFace, kJapaneseFace}) {
        if (!families.contains(QString::fromLatin1(face.family))) {
            throw std::runtime_error(std::string("font \"") + face.family +
                                     "\" is missing; install the Debian package " + face.package);
        }
    }
}

QFont pictureFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(
        {QString::fromLatin1(kLatinFace.family), QString::fromLatin1(kJapaneseFace.family)});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont fittedPictureFont(const QString& text, int pixelSize, QFont::Weight weight, qreal width) {
    QFont font = pictureFont(pixelSize, weight);
    // Example: text 80 px wide at 15 px in a 60 px width is measured again at 14, 13 and so on,
    // until it fits or the size reaches 7.
    while (pixelSize > kSmallestPixelSize && QFontMetricsF(font).horizontalAdvance(text) > width) {
        font = pictureFont(--pixelSize, weight);
    }
    return font;
}

bool holdsJapanese(const QString& text) {
    for (const QChar c : text) {
        // Any UTF-16 unit at or above U+3000 counts, so fullwidth forms and surrogate halves also
        // select the Japanese rules.
        if (c.unicode() >= kFirstJapaneseCodePoint) {
            return true;
        }
    }
    return false;
}

QLinearGradient verticalGradient(const QRectF& over, QColor top, QColor bottom) {
    QLinearGradient gradient(over.topLeft(), over.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}
