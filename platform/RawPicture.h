#pragma once

// The storage form of the pictures compiled into the program: a 16-byte header (the marker
// "PPIX", then width, height and QImage::Format, each a 32-bit unsigned number in the byte
// order of the machine that builds and runs the program) followed by the pixel rows, top row
// first, each width * 4 bytes. An image is made directly on those bytes, so showing a
// built-in picture costs no decoding and no copy. Header-only: the build-time picture
// generator writes this form without linking the program.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <cstring>

namespace RawPicture {

inline constexpr char kMarker[4] = {'P', 'P', 'I', 'X'};
inline constexpr qsizetype kHeaderBytes = 16;
inline constexpr int kBytesPerPixel = 4;

struct Header {
    char marker[4];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
};
static_assert(sizeof(Header) == kHeaderBytes);

// Opaque pictures are kept as RGB32, others as premultiplied ARGB32, the forms painting
// takes without conversion.
inline QByteArray Encode(const QImage& picture) {
    const QImage image = picture.convertToFormat(picture.hasAlphaChannel()
                                                     ? QImage::Format_ARGB32_Premultiplied
                                                     : QImage::Format_RGB32);
    Header header{};
    std::memcpy(header.marker, kMarker, sizeof kMarker);
    header.width = static_cast<std::uint32_t>(image.width());
    header.height = static_cast<std::uint32_t>(image.height());
    header.format = static_cast<std::uint32_t>(image.format());
    const qsizetype rowBytes = static_cast<qsizetype>(image.width()) * kBytesPerPixel;
    QByteArray bytes(reinterpret_cast<const char*>(&header), kHeaderBytes);
    for (int y = 0; y < image.height(); ++y) {
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    }
    return bytes;
}

// The picture held by `size` bytes at `data`, sharing them: they must stay unchanged and
// alive as long as the image or a copy of it is used, and be aligned for 32-bit access. A
// null image when the bytes are not a picture of this form.
inline QImage Wrap(const uchar* data, qsizetype size) {
    if (size < kHeaderBytes) {
        return {};
    }
    Header header{};
    std::memcpy(&header, data, kHeaderBytes);
    const auto format = static_cast<QImage::Format>(header.format);
    const bool knownFormat =
        format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    const qsizetype rowBytes = static_cast<qsizetype>(header.width) * kBytesPerPixel;
    if (std::memcmp(header.marker, kMarker, sizeof kMarker) != 0 || !knownFormat ||
        size != kHeaderBytes + rowBytes * static_cast<qsizetype>(header.height)) {
        return {};
    }
    return QImage(data + kHeaderBytes, static_cast<int>(header.width),
                  static_cast<int>(header.height), rowBytes, format);
}

} // namespace RawPicture
