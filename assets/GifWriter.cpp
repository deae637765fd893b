/*
 * Turns a Qt image into an indexed GIF with giflib. toIndexed() splits pixels by alpha, blends the
 * kept ones over the matte and builds a palette: exact when the picture has at most 255 colours,
 * median cut otherwise. It then appends one transparent entry. writeGif() pads that palette to a
 * power of two and writes a single-image GIF89a whose graphics control block names the transparent
 * index.
 */
#include "assets/GifWriter.h"

#include <QFile>
#include <gif_lib.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPaletteSize = 256;
constexpr int kMaxOpaqueColours = kPaletteSize - 1; // one entry stays free for transparency
// Alpha below 128 makes a pixel transparent; 128 and up keeps it, blended.
constexpr int kHalfOpaque = 128;
constexpr int kFullAlpha = 255;
// Bits per primary colour declared in the screen descriptor.
constexpr int kGifColourResolution = 8;
// Byte length of a graphics control extension's data block, which EGifGCBToExtension fills.
constexpr int kGraphicsControlSize = 4;

struct IndexedPicture {
    std::vector<GifByteType> indices; // row by row
    std::vector<GifColorType> palette;
};

// Rounded blend of channel over matte by alpha/255. E.g. channel 200 over matte 0 at alpha 128
// gives (25600 + 0 + 127) / 255 = 100.
int blend(int channel, int matteChannel, int alpha) {
    return (channel * alpha + matteChannel * (kFullAlpha - alpha) + kFullAlpha / 2) / kFullAlpha;
}

GifColorType gifColour(QRgb rgb) {
    return GifColorType{static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                        static_cast<GifByteType>(qBlue(rgb))};
}

[[noreturn]] void fail(const QString& path, int gifError) {
    throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                             GifErrorString(gifError));
}

// Blends every kept pixel over the matte and gives it a palette index; transparent pixels get
// the index after the last opaque colour. Pictures of more than 255 colours are reduced by
// giflib's median cut.
IndexedPicture toIndexed(const QImage& image, QColor matte, const QString& path) {
    // Non-premultiplied ARGB32 lets each pixel be read as a QRgb with straight alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    const int height = argb.height();
    const auto pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Transparent pixels keep the matte colour here; their indices are overwritten at the end.
    std::vector<QRgb> opaque(pixelCount, matte.rgb());
    std::vector<bool> transparent(pixelCount, false);
    std::unordered_map<QRgb, GifByteType> exactIndex;
    bool tooManyColours = false;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Row-major index shared by opaque, transparent and the output indices.
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const int alpha = qAlpha(line[x]);
            if (alpha < kHalfOpaque) {
                transparent[at] = true;
                continue;
            }
            opaque[at] = qRgb(blend(qRed(line[x]), matte.red(), alpha),
                              blend(qGreen(line[x]), matte.green(), alpha),
                              blend(qBlue(line[x]), matte.blue(), alpha));
            // Once the colour limit is passed, counting stops; later pixels only need their
            // blended colour for the quantizer.
            if (tooManyColours || exactIndex.contains(opaque[at])) {
                continue;
            }
            // Indices 0 to 254 are handed out in first-seen order; a 256th distinct colour
            // switches the whole picture to quantization.
            if (exactIndex.size() == kMaxOpaqueColours) {
                tooManyColours = true;
            } else {
                exactIndex.emplace(opaque[at], static_cast<GifByteType>(exactIndex.size()));
            }
        }
    }

    IndexedPicture picture;
    picture.indices.resize(pixelCount);
    if (!tooManyColours) {
        // Each distinct colour's index is its place in the palette, so the palette is filled by
        // index from the map.
        picture.palette.resize(exactIndex.size());
        for (const auto& [rgb, index] : exactIndex) {
            picture.palette[index] = gifColour(rgb);
        }
        for (std::size_t at = 0; at < pixelCount; ++at) {
            picture.indices[at] = exactIndex[opaque[at]];
        }
    } else {
        std::vector<GifByteType> red(pixelCount), green(pixelCount), blue(pixelCount);
        for (std::size_t at = 0; at < pixelCount; ++at) {
            red[at] = static_cast<GifByteType>(qRed(opaque[at]));
            green[at] = static_cast<GifByteType>(qGreen(opaque[at]));
            blue[at] = static_cast<GifByteType>(qBlue(opaque[at]));
        }
        // The quantizer is asked for at most 255 colours and reports in colourCount how many it
        // used. The palette is sized 256 beforehand for it to write into, then cut down to
        // colourCount.
        int colourCount = kMaxOpaqueColours;
        picture.palette.resize(kPaletteSize);
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height),
                              &colourCount, red.data(), green.data(), blue.data(),
                              picture.indices.data(), picture.palette.data()) == GIF_ERROR) {
            // A quantizer failure is reported with giflib's not-enough-memory message.
            fail(path, E_GIF_ERR_NOT_ENOUGH_MEM);
        }
        picture.palette.resize(static_cast<std::size_t>(colourCount));
    }

    // The transparent entry comes right after the last used colour, so its index is at most 255.
    // E.g. a 3-colour picture gets transparent index 3 and a 4-entry palette.
    const auto transparentIndex = static_cast<GifByteType>(picture.palette.size());
    // Its RGB is the matte, so a viewer that ignores transparency shows the colour the picture is
    // meant to lie on.
    picture.palette.push_back(gifColour(matte.rgb()));
    for (std::size_t at = 0; at < pixelCount; ++at) {
        if (transparent[at]) {
            picture.indices[at] = transparentIndex;
        }
    }
    return picture;
}

// Closes the file when a throw leaves writeGif early; the close error is dropped because an
// exception is already under way.
struct GifFileCloser {
    void operator()(GifFileType* file) const {
        int ignored = 0;
        EGifCloseFile(file, &ignored);
    }
};

struct ColourMapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

} // namespace

void writeGif(const QImage& image, const QString& path, QColor matte) {
    IndexedPicture picture = toIndexed(image, matte, path);
    // The transparent entry is the one toIndexed appended last.
    const int transparentIndex = static_cast<int>(picture.palette.size()) - 1;
    // A GIF colour table holds a power of two of entries.
    const int tableSize = 1 << GifBitSize(static_cast<int>(picture.palette.size()));
    // Padding repeats the transparent entry, and no pixel index points into it. E.g. 4 entries
    // stay 4, and 5 become 8.
    picture.palette.resize(static_cast<std::size_t>(tableSize), picture.palette.back());
    const std::unique_ptr<ColorMapObject, ColourMapFreer> colourMap(
        GifMakeMapObject(tableSize, picture.palette.data()));

    int error = 0;
    std::unique_ptr<GifFileType, GifFileCloser> gif(
        EGifOpenFileName(QFile::encodeName(path).constData(), false, &error));
    if (!gif || !colourMap) {
        // A null file reports giflib's open error; a null colour map is reported as out of memory.
        fail(path, gif ? E_GIF_ERR_NOT_ENOUGH_MEM : error);
    }
    // Selects GIF89a, which the graphics control extension needs.
    EGifSetGifVersion(gif.get(), true);
    const int width = image.width();
    const int height = image.height();
    // The transparent index also serves as the background colour index.
    if (EGifPutScreenDesc(gif.get(), width, height, kGifColourResolution, transparentIndex,
                          colourMap.get()) == GIF_ERROR) {
        fail(path, gif->Error);
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.DelayTime = 0;
    // The transparent index named here, with a zero delay, is what makes those pixels see-through.
    // The extension must come before the image descriptor it applies to.
    control.TransparentColor = transparentIndex;
    GifByteType extension[kGraphicsControlSize] = {};
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, kGraphicsControlSize, extension) ==
            GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR) {
        fail(path, gif->Error);
    }
    for (int y = 0; y < height; ++y) {
        // Rows go top to bottom from the row-major index buffer, width bytes each.
        if (EGifPutLine(gif.get(), picture.indices.data() + static_cast<std::size_t>(y) * width,
                        width) == GIF_ERROR) {
            fail(path, gif->Error);
        }
    }
    // release() hands the file to EGifCloseFile, so the deleter does not close it a second time; a
    // failed close still throws.
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) {
        fail(path, error);
    }
}
