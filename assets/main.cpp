// padprog-pictures draws every picture the program shows.
//
//   padprog-pictures <picture set folder> <built-in pictures source>
//
// The picture set folder receives the pictures the program loads by name at run time: 1.bmp and
// 2.bmp of the keypad window and every key picture the keyboard tables name. The built-in
// source receives, written last, the pictures compiled into the program as C++ source
// (platform/RawPicture.h), so a present source means a complete run. Errors are printed and
// end the program with status 1.

#include "assets/Drawing.h"
#include "assets/GifWriter.h"
#include "assets/KeyLegends.h"
#include "assets/KeyPictures.h"
#include "assets/KeypadPictures.h"
#include "editor/KeyboardTable.h"
#include "platform/RawPicture.h"
#include "platform/Utf8View.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExpectedArguments = 3;
// Bytes of the pixel block written on one line of the built-in pictures source.
constexpr qsizetype kBytesPerSourceLine = 32;

// The editor window's colour, under the rounded corners of the keyboard body.
const QColor kEditorWindowColour(0xf0, 0xf0, 0xf0);

struct CommandGlyph {
    const char* name; // the button's name
    const char16_t* word;
    QColor ink;
};

const std::array kCommandGlyphs{
    CommandGlyph{"SpeedButton1", u"キャンセル", QColor(0x33, 0x33, 0x33)},
    CommandGlyph{"SpeedButton2", u"プログラム", QColor(0x0b, 0x4f, 0xa8)},
    CommandGlyph{"SpeedButton3", u"すべて削除する", QColor(0xa3, 0x1f, 0x1f)},
    CommandGlyph{"SpeedButton4", u"削除", QColor(0xa3, 0x1f, 0x1f)},
};

struct KeyPictureRequest {
    std::size_t keyIndex; // into kKeyboardKeys and kKeyLegends
    KeyLook look;
};

bool sameCap(const KeyPictureRequest& a, const KeyPictureRequest& b) {
    const KeyboardKey& keyA = kKeyboardKeys[a.keyIndex];
    const KeyboardKey& keyB = kKeyboardKeys[b.keyIndex];
    const KeyLegend& legendA = kKeyLegends[a.keyIndex];
    const KeyLegend& legendB = kKeyLegends[b.keyIndex];
    return a.look == b.look && keyA.width == keyB.width && keyA.height == keyB.height &&
           legendA.layout == legendB.layout && legendA.centre == legendB.centre &&
           legendA.upperLeft == legendB.upperLeft && legendA.lowerLeft == legendB.lowerLeft &&
           legendA.upperRight == legendB.upperRight && legendA.lowerRight == legendB.lowerRight;
}

// Picture file name -> the cap it shows. Several keys may name one file (both Ctrl keys load
// "R_ctrl_h.gif"), but only for one and the same picture.
using KeyPictureSet = std::map<std::string_view, KeyPictureRequest>;

void request(KeyPictureSet& set, std::string_view fileName, KeyPictureRequest wanted) {
    const auto [entry, added] = set.emplace(fileName, wanted);
    if (!added && !sameCap(entry->second, wanted)) {
        throw std::runtime_error("keys " + std::string(kKeyboardKeys[entry->second.keyIndex].name) +
                                 " and " + std::string(kKeyboardKeys[wanted.keyIndex].name) +
                                 " ask for different pictures named " + std::string(fileName));
    }
}

std::size_t keyIndex(std::string_view name) {
    const KeyboardKey* key = findKeyboardKey(name);
    if (key == nullptr) {
        throw std::runtime_error("no key image is called " + std::string(name));
    }
    return static_cast<std::size_t>(key - kKeyboardKeys.data());
}

KeyPictureSet keyPictureSet() {
    KeyPictureSet set;
    for (std::size_t i = 0; i < kKeyboardKeys.size(); ++i) {
        const KeyboardKey& key = kKeyboardKeys[i];
        if (!key.pressedPicture.empty()) {
            request(set, key.pressedPicture, {i, KeyLook::Pressed});
        }
        if (!key.normalPicture.empty()) {
            request(set, key.normalPicture, {i, KeyLook::Normal});
        }
    }
    for (const ModifierKey& modifier : kModifierKeys) {
        const std::size_t i = keyIndex(modifier.name);
        // Where the locked picture is the press picture, a locked key simply looks held down.
        const KeyLook locked =
            modifier.lockedPicture == modifier.pressPicture ? KeyLook::Pressed : KeyLook::Locked;
        request(set, modifier.pressPicture, {i, KeyLook::Pressed});
        request(set, modifier.lockedPicture, {i, locked});
        request(set, modifier.singleClickPicture, {i, KeyLook::Normal});
        request(set, modifier.releasedPicture, {i, KeyLook::Normal});
    }
    return set;
}

void makeFolder(const QDir& folder) {
    if (!folder.mkpath(QStringLiteral("."))) {
        throw std::runtime_error("cannot create " + folder.path().toStdString());
    }
}

void writeBmp(const QImage& image, const QString& path) {
    if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QImage keyPicture(std::size_t keyIndex, KeyLook look) {
    return drawKeyPicture(kKeyboardKeys[keyIndex], kKeyLegends[keyIndex], look);
}

void writePictureSet(const QDir& folder) {
    makeFolder(folder);
    writeBmp(drawKeypadKey(kKeypadKeySize, KeypadKeyLook::Plain),
             folder.filePath(QStringLiteral("1.bmp")));
    writeBmp(drawKeypadKey(kKeypadKeySize, KeypadKeyLook::Marked),
             folder.filePath(QStringLiteral("2.bmp")));
    for (const auto& [fileName, wanted] : keyPictureSet()) {
        writeGif(keyPicture(wanted.keyIndex, wanted.look), folder.filePath(fromUtf8View(fileName)),
                 keyboardBodyColour());
    }
}

// A picture as its GIF form shows it: the key images start with what their picture files
// hold, so a key looks the same before its first press as after it.
QImage throughGif(const QImage& image, QColor matte, const QDir& scratchFolder) {
    const QString scratch = scratchFolder.filePath(QStringLiteral("scratch.gif"));
    writeGif(image, scratch, matte);
    const QImage decoded(scratch, "GIF");
    QFile::remove(scratch);
    if (decoded.isNull()) {
        throw std::runtime_error("cannot read back " + scratch.toStdString());
    }
    return decoded;
}

struct BuiltInPicture {
    QString name;
    QImage image; // in its stored form
};

// The pictures compiled into the program, in the order their bytes are stored: those the
// keypad window and the editor's buttons show at once come first, apart from the editor's
// keyboard, which is not drawn before the editor is first shown.
std::vector<BuiltInPicture> builtInPictures(const QDir& scratchFolder) {
    std::vector<BuiltInPicture> pictures;
    const auto add = [&](const QString& name, const QImage& image) {
        pictures.push_back({name, RawPicture::Stored(image)});
    };
    const auto opaque = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB888);
    };
    add(QStringLiteral("keypad/keycap"),
        opaque(drawKeypadKey(kKeypadKeySize, KeypadKeyLook::BlankCap)));
    add(QStringLiteral("keypad/keycap_enter"),
        opaque(drawKeypadKey(kKeypadEnterKeySize, KeypadKeyLook::BlankCap)));
    for (const CommandGlyph& glyph : kCommandGlyphs) {
        add(QStringLiteral("editor/") + QLatin1String(glyph.name),
            opaque(drawCommandGlyph(QString::fromUtf16(glyph.word), glyph.ink)));
    }
    add(QStringLiteral("editor/background"),
        throughGif(drawKeyboardBody(), kEditorWindowColour, scratchFolder));
    // Each key image starts with its key up; a modifier key starts released.
    for (std::size_t i = 0; i < kKeyboardKeys.size(); ++i) {
        add(QStringLiteral("editor/keys/") + fromUtf8View(kKeyboardKeys[i].name),
            throughGif(keyPicture(i, KeyLook::Normal), keyboardBodyColour(), scratchFolder));
    }
    return pictures;
}

// The pixel block as a string literal, every byte escaped.
QByteArray blockLiteral(const QByteArray& block) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    constexpr int kHexBase = 16;
    QByteArray text;
    for (qsizetype at = 0; at < block.size(); at += kBytesPerSourceLine) {
        text += "    \"";
        for (const char byte : block.mid(at, kBytesPerSourceLine)) {
            const auto value = static_cast<unsigned char>(byte);
            text += "\\x";
            text += kHexDigits[value / kHexBase];
            text += kHexDigits[value % kHexBase];
        }
        text += "\"\n";
    }
    return text;
}

// The built-in pictures as C++ source (RawPicture.h): the pixel block, each picture's rows
// starting at a multiple of RawPicture::kAlignment, and the index sorted by name.
void writeBuiltInPictures(const QString& sourcePath) {
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        throw std::runtime_error("cannot create a scratch folder");
    }
    const std::vector<BuiltInPicture> pictures = builtInPictures(QDir(scratch.path()));
    QByteArray block;
    std::map<QByteArray, QByteArray> index; // name (UTF-8, as the program looks it up) -> entry
    for (const BuiltInPicture& picture : pictures) {
        const QImage& image = picture.image;
        block.append(static_cast<qsizetype>(
                         (RawPicture::kAlignment - block.size() % RawPicture::kAlignment) %
                         RawPicture::kAlignment),
                     '\0');
        index[picture.name.toUtf8()] = QStringLiteral("    {\"%1\", %2, %3, QImage::%4, %5},\n")
                                           .arg(picture.name)
                                           .arg(image.width())
                                           .arg(image.height())
                                           .arg(QLatin1String(image.format() == QImage::Format_RGB32
                                                                  ? "Format_RGB32"
                                                                  : "Format_ARGB32_Premultiplied"))
                                           .arg(block.size())
                                           .toUtf8();
        const qsizetype rowBytes =
            static_cast<qsizetype>(image.width()) * RawPicture::kBytesPerPixel;
        for (int y = 0; y < image.height(); ++y) {
            block.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
        }
    }
    QByteArray source = "// The pictures compiled into the program, written by padprog-pictures\n"
                        "// (platform/RawPicture.h).\n"
                        "#include \"platform/RawPicture.h\"\n\n"
                        "#include <iterator>\n\n"
                        "namespace RawPicture {\n\n"
                        "alignas(kAlignment) const unsigned char kBlock[] =\n" +
                        blockLiteral(block) + ";\n\nconst Entry kIndex[] = {\n";
    for (const auto& [name, entry] : index) {
        source += entry;
    }
    source +=
        "};\n\nconst std::size_t kIndexSize = std::size(kIndex);\n\n} // namespace RawPicture\n";
    QSaveFile file(sourcePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(source) < 0 || !file.commit()) {
        throw std::runtime_error("cannot write " + sourcePath.toStdString());
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != kExpectedArguments) {
        std::cerr << "usage: padprog-pictures <picture set folder> <built-in pictures source>\n";
        return 1;
    }
    try {
        requirePictureFonts();
        writePictureSet(QDir(QString::fromLocal8Bit(argv[1])));
        writeBuiltInPictures(QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception& error) {
        std::cerr << "padprog-pictures: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
