#include "platform/FontMapping.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

// The faces the windows name, with the installed faces of similar width that stand in for
// them, best first.
const QHash<QString, QStringList>& substitutes() {
    static const QStringList narrowSans{QStringLiteral("Liberation Sans"),
                                        QStringLiteral("DejaVu Sans")};
    static const QHash<QString, QStringList> table{
        {QStringLiteral("Tahoma"), narrowSans},
        {QStringLiteral("BatangChe"), narrowSans},
        {QStringLiteral("@BatangChe"), narrowSans}, // the vertical-writing variant of the same face
    };
    return table;
}

// The installed face that shows `face`, looked up once per face. Every font of the windows
// names that face itself, so they all share one face's fallback list instead of each name
// having one worked out (which costs a search through every installed font).
QString installedFace(const QString& face) {
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(face);
    if (known != resolved.constEnd()) {
        return *known;
    }
    QString installed = face;
    // The installed families by name (hasFamily would also run each name through the font
    // configuration's substitution rules, which costs as much as loading a font).
    const QStringList families = QFontDatabase::families();
    for (const QString& candidate : substitutes().value(face)) {
        if (families.contains(candidate, Qt::CaseInsensitive)) {
            installed = candidate;
            break;
        }
    }
    resolved.insert(face, installed);
    return installed;
}

} // namespace

QFont ToQFont(const TFont& font) {
    QFont qfont(installedFace(font.name));
    qfont.setPixelSize(font.height);
    qfont.setBold(font.bold);
    return qfont;
}
