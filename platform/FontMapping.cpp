#include "platform/FontMapping.h"

#include <QStringList>

namespace {

struct FaceSubstitute {
    const char* face;
    QStringList substitutes;
};

void registerSubstitutes() {
    const QStringList narrowSans{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const FaceSubstitute table[] = {
        {"Tahoma", narrowSans},
        {"BatangChe", narrowSans},
        {"@BatangChe", narrowSans}, // the vertical-writing variant of the same face
    };
    for (const auto& row : table) {
        QFont::insertSubstitutions(QString::fromLatin1(row.face), row.substitutes);
    }
}

} // namespace

QFont ToQFont(const TFont& font) {
    static const bool registered = (registerSubstitutes(), true);
    Q_UNUSED(registered);
    QFont qfont(font.name);
    qfont.setPixelSize(font.height);
    qfont.setBold(font.bold);
    return qfont;
}
