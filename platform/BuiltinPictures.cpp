/*
 * Looks a compiled-in picture up by a binary search over RawPicture's index, which must be sorted
 * by name in strcmp order, and wraps the found entry's bytes as an image.
 */
#include "platform/BuiltinPictures.h"

#include "platform/Errors.h"
#include "platform/RawPicture.h"

#include <algorithm>
#include <cstring>

namespace {

const QString kPrefix = QStringLiteral(":/builtin/");

} // namespace

QImage BuiltinImage(const QString& name) {
    const QByteArray wanted = name.toUtf8();
    const RawPicture::Entry* const end = RawPicture::kIndex + RawPicture::kIndexSize;
    const RawPicture::Entry* const found =
        std::lower_bound(RawPicture::kIndex, end, wanted,
                         [](const RawPicture::Entry& entry, const QByteArray& name) {
                             return std::strcmp(entry.name, name.constData()) < 0;
                         });
    // lower_bound gives the first entry not before the name, so reaching an entry with another
    // name means none matches.
    if (found == end || wanted != found->name) {
        throw FileOpenError(QStringLiteral("The program holds no picture \"%1\"").arg(name));
    }
    return RawPicture::Wrap(RawPicture::kBlock, *found);
}

QString BuiltinPicture(const QString& name) {
    return kPrefix + name;
}
