#pragma once

// The pictures compiled into the program, as the picture generator stores them: one block of
// bytes holding the pixel rows of every picture, and an index telling where each picture lies
// in it and how its rows are laid out. An image is made directly on those bytes, so showing a
// built-in picture costs no decoding and no copy, and no byte of a picture is read (nor
// brought into memory) before the picture is drawn. Header-only: the build-time picture
// generator writes this form without linking the program.

#include <QImage>
#include <cstddef>

namespace RawPicture {

inline constexpr int kBytesPerPixel = 4;
// Every picture's first row lies at a multiple of this many bytes from the block's start.
inline constexpr std::size_t kAlignment = 64;

// Where one picture lies in the block.
struct Entry {
    const char* name; // the picture's name, "keypad/keycap" (BuiltinPictures.h)
    int width;
    int height;
    QImage::Format format; // Format_RGB32 or Format_ARGB32_Premultiplied
    std::size_t offset;    // of its first row; each row is width * kBytesPerPixel bytes
};

// `picture` in the form it is stored in: opaque pictures as RGB32, others as premultiplied
// ARGB32, the forms painting takes without conversion.
inline QImage Stored(const QImage& picture) {
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

// The picture `entry` tells of, made on the bytes of `block`.
inline QImage Wrap(const unsigned char* block, const Entry& entry) {
    return QImage(block + entry.offset, entry.width, entry.height,
                  static_cast<qsizetype>(entry.width) * kBytesPerPixel, entry.format);
}

// The program's own block and index (sorted by name), written by the picture generator.
extern const unsigned char kBlock[];
extern const Entry kIndex[];
extern const std::size_t kIndexSize;

} // namespace RawPicture
