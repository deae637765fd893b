#include "platform/BuiltinPictures.h"

#include "platform/Errors.h"
#include "platform/RawPicture.h"

#include <QHash>
#include <QResource>
#include <cstdint>

// The resources live in a static library; naming them here also makes the linker keep them.
// (The initialiser must be declared outside any namespace.)
static void registerBuiltinPictures() {
    Q_INIT_RESOURCE(builtin_pictures);
}

namespace {

const QString kPrefix = QStringLiteral(":/builtin/");
const QString kExtension = QStringLiteral(".raw");

bool alignedFor32Bits(const uchar* data) {
    return reinterpret_cast<std::uintptr_t>(data) % alignof(std::uint32_t) == 0;
}

QImage loadBuiltin(const QString& name) {
    static const bool registered = (registerBuiltinPictures(), true);
    Q_UNUSED(registered);
    const QResource resource(kPrefix + name + kExtension);
    QImage image;
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        alignedFor32Bits(resource.data())) {
        image = RawPicture::Wrap(resource.data(), resource.size());
    } else if (resource.isValid()) {
        // Stored compressed or unaligned: the pixels are copied out once.
        const QByteArray bytes = resource.uncompressedData();
        image = RawPicture::Wrap(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size())
                    .copy();
    }
    if (image.isNull()) {
        throw FileOpenError(QStringLiteral("The program holds no picture \"%1\"").arg(name));
    }
    return image;
}

} // namespace

QImage BuiltinImage(const QString& name) {
    static QHash<QString, QImage> loaded;
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd()) {
        return *found;
    }
    const QImage image = loadBuiltin(name);
    loaded.insert(name, image);
    return image;
}

QString BuiltinPicture(const QString& name) { return kPrefix + name; }
