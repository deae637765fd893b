#include "platform/BuiltinPictures.h"


static void registerBuiltinPictures() {
    // The resources live in a static library; naming them here also makes the linker keep them.
    Q_INIT_RESOURCE(builtin_pictures);
}

QString BuiltinPicture(const QString& relativePath) {
    static const bool registered = (registerBuiltinPictures(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/builtin/") + relativePath;
}
