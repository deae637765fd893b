#include "platform/PictureFile.h"

#include "platform/Errors.h"
#include "platform/FileReplace.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <deque>

namespace {

// The pressed and normal pictures of the last few keys used.
constexpr std::size_t kKeptPictures = 16;

struct DecodedPicture {
    QByteArray format;
    QByteArray bytes;
    QImage image;
};

// Most recently used first.
std::deque<DecodedPicture>& keptPictures() {
    static std::deque<DecodedPicture> pictures;
    return pictures;
}

// Reads the picture with `reader`; throws FileOpenError with the reader's account of why
// there is none.
QImage readWith(QImageReader& reader, const QString& fileName) {
    // The format is known: without this the reader loads every image plugin installed to ask
    // whether it reads the format before it takes its own BMP reader.
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        throw FileOpenError(QStringLiteral("Cannot open picture file \"%1\". %2")
                                .arg(fileName, reader.errorString()));
    }
    return image;
}

} // namespace

QImage ReadPictureFile(const FilePath& file) {
    const QString fileName = file.text();
    const QString extension = QFileInfo(fileName).suffix().toLower();
    const QByteArray format = extension == u"bmp" ? "BMP" : extension == u"gif" ? "GIF" : "";
    if (format.isEmpty()) {
        throw FileOpenError(QStringLiteral("Unknown picture file extension (.%1) of \"%2\"")
                                .arg(extension, fileName));
    }
    QByteArray bytes;
    try {
        bytes = ReadFileContent(file);
    } catch (const FileOpenError&) {
        // A file named by text the picture reader opens itself is left to it when it cannot be
        // read, for its own account of why. A path that is no valid text in the locale's
        // encoding is read by its bytes only.
        if (!file.hasExactText()) {
            throw;
        }
        QImageReader reader(fileName, format);
        return readWith(reader, fileName);
    }
    std::deque<DecodedPicture>& kept = keptPictures();
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const DecodedPicture& picture) {
        return picture.format == format && picture.bytes == bytes;
    });
    if (found != kept.end()) {
        std::rotate(kept.begin(), found, std::next(found));
        return kept.front().image;
    }
    QBuffer content(&bytes);
    QImageReader reader(&content, format);
    const QImage image = readWith(reader, fileName);
    kept.push_front({format, bytes, image});
    if (kept.size() > kKeptPictures) {
        kept.pop_back();
    }
    return image;
}
