#pragma once

// GIF output for the key pictures (Qt reads GIF but does not write it).

#include <QColor>
#include <QImage>
#include <QString>

// Writes `image` to `path` as a GIF89a of at most 255 colours plus one transparent colour.
// Pixels less than half opaque become transparent; the others are blended over `matte`, the
// colour the picture is meant to lie on, so smoothed edges stay smooth. Throws
// std::runtime_error when the file cannot be written.
void writeGif(const QImage& image, const QString& path, QColor matte);
