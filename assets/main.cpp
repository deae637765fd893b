// padprog-pictures draws every picture the program shows.
//
//   padprog-pictures <picture set folder> <built-in pictures folder>
//
// The picture set folder receives the pictures the program loads by name at run time: 1.bmp and
// 2.bmp of the keypad window and every key picture the keyboard tables name. The built-in
// folder receives the pictures compiled into the program and, written last, the resource list
// builtin_pictures.qrc naming them, so a present list means a complete run. Errors are printed
// and end the program with status 1.

#include "assets/Drawing.h"
#include "assets/GifWriter.h"
#include "assets/KeyLegends.h"
#include "assets/KeyPictures.h"
#include "assets/KeypadPictures.h"
#include "platform/RawPicture.h"
#include "editor/KeyboardTable.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringList>

#include <array>
#include <cstddef>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr int kExpectedArguments = 3;
constexpr const char* kResourceListName = "builtin_pictures.qrc";
constexpr const char* kResourcePrefix = "/builtin";
constexpr const char* kRawExtension = ".raw";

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

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
        writeGif(keyPicture(wanted.keyIndex, wanted.look), folder.filePath(fromView(fileName)),
                 keyboardBodyColour());
    }
}

void writeResourceList(const QString& path, const QStringList& files) {
    QSaveFile list(path);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Text)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    QString text =
        QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"%1\">\n")
            .arg(QLatin1String(kResourcePrefix));
    for (const QString& file : files) {
        text += QStringLiteral("    <file>%1</file>\n").arg(file);
    }
    text += QStringLiteral("</qresource>\n</RCC>\n");
    list.write(text.toUtf8());
    if (!list.commit()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

void writeRaw(const QImage& image, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(RawPicture::Encode(image)) < 0 ||
        !file.commit()) {
        throw std::runtime_error("cannot write " + path.toStdString());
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

// The built-in pictures are stored raw (RawPicture.h), so showing one costs no decoding.
void writeBuiltInPictures(const QDir& folder) {
    makeFolder(QDir(folder.filePath(QStringLiteral("keypad"))));
    makeFolder(QDir(folder.filePath(QStringLiteral("editor/keys"))));
    QStringList files;
    const auto listed = [&](const QString& name) {
        const QString relativePath = name + QLatin1String(kRawExtension);
        files << relativePath;
        return folder.filePath(relativePath);
    };
    const auto opaque = [](const QImage& image) {
        return image.convertToFormat(QImage::Format_RGB888);
    };

    writeRaw(opaque(drawKeypadKey(kKeypadKeySize, KeypadKeyLook::BlankCap)),
             listed(QStringLiteral("keypad/keycap")));
    writeRaw(opaque(drawKeypadKey(kKeypadEnterKeySize, KeypadKeyLook::BlankCap)),
             listed(QStringLiteral("keypad/keycap_enter")));
    writeRaw(throughGif(drawKeyboardBody(), kEditorWindowColour, folder),
             listed(QStringLiteral("editor/background")));
    // Each key image starts with its key up; a modifier key starts released.
    for (std::size_t i = 0; i < kKeyboardKeys.size(); ++i) {
        writeRaw(throughGif(keyPicture(i, KeyLook::Normal), keyboardBodyColour(), folder),
                 listed(QStringLiteral("editor/keys/") + fromView(kKeyboardKeys[i].name)));
    }
    for (const CommandGlyph& glyph : kCommandGlyphs) {
        writeRaw(opaque(drawCommandGlyph(QString::fromUtf16(glyph.word), glyph.ink)),
                 listed(QStringLiteral("editor/") + QLatin1String(glyph.name)));
    }
    writeResourceList(folder.filePath(QLatin1String(kResourceListName)), files);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != kExpectedArguments) {
        std::cerr << "usage: padprog-pictures <picture set folder> <built-in pictures folder>\n";
        return 1;
    }
    try {
        requirePictureFonts();
        writePictureSet(QDir(QString::fromLocal8Bit(argv[1])));
        writeBuiltInPictures(QDir(QString::fromLocal8Bit(argv[2])));
    } catch (const std::exception& error) {
        std::cerr << "padprog-pictures: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
