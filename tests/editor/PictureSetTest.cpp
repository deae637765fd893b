/*
 * Checks the picture files in the BMP/ folder named by the PADPROG_PICTURE_SET environment
 * variable, together with the program's built-in pictures. Every picture a table row names must
 * load, match the key's size and have a transparent corner. A pressed or locked picture must
 * differ from its normal or released one. Further tests cover the two 71x71 24-bit keypad bitmaps,
 * the built-in pictures' sizes and transparency, that built-in key pictures match the normal
 * files, and that repeated loads share pixel data.
 */
#include "editor/KeyboardTable.h"
#include "platform/BuiltinPictures.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtEndian>
#include <set>
#include <string>

namespace {

constexpr QSize kKeypadKeySize{71, 71};
// In a BMP file the little-endian 16-bit bits-per-pixel field sits at byte 28: after the 14-byte
// file header, then 14 bytes into the info header.
constexpr int kBmpBitCountOffset = 28;
constexpr int kBmpBitCountEnd = kBmpBitCountOffset + 2;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString pictureSetFile(std::string_view name) {
    // The folder, then "/BMP/", then the table's picture name.
    return QString::fromLocal8Bit(qgetenv("PADPROG_PICTURE_SET")) + "/BMP/" + qs(name);
}

// Bits per pixel of a BMP file, from its info header; 0 when the file is too short.
int bmpBitCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened also gives 0.
        return 0;
    }
    const QByteArray header = file.read(kBmpBitCountEnd);
    if (header.size() < kBmpBitCountEnd) {
        return 0;
    }
    return qFromLittleEndian<quint16>(header.constData() + kBmpBitCountOffset);
}

QSize sizeOf(const KeyboardKey& key) {
    return QSize(key.width, key.height);
}

// A key picture: present, of the key's size, transparent at its rounded corners.
void expectKeyPicture(const QString& path, QSize size) {
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    EXPECT_EQ(image.size(), size) << path.toStdString();
    // The top-left pixel must be fully transparent.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << path.toStdString();
}

class PictureSet : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops each test of this suite when the variable is unset or empty.
        ASSERT_FALSE(qgetenv("PADPROG_PICTURE_SET").isEmpty())
            << "PADPROG_PICTURE_SET names the folder holding BMP/";
    }
};

TEST_F(PictureSet, EveryKeyPictureExistsInItsKeysSize) {
    std::set<std::string_view> checked;
    for (const KeyboardKey& key : kKeyboardKeys) {
        for (std::string_view name : {key.pressedPicture, key.normalPicture}) {
            if (!name.empty()) {
                expectKeyPicture(pictureSetFile(name), sizeOf(key));
                checked.insert(name);
            }
        }
        if (!key.pressedPicture.empty()) {
            // Only rows with a pressed picture are compared; their normal picture is expected to
            // exist too.
            EXPECT_NE(QImage(pictureSetFile(key.pressedPicture)),
                      QImage(pictureSetFile(key.normalPicture)))
                << key.name << ": pressed and normal look alike";
        }
    }
    for (const ModifierKey& modifier : kModifierKeys) {
        const KeyboardKey* key = findKeyboardKey(modifier.name);
        ASSERT_NE(key, nullptr) << modifier.name;
        for (std::string_view name : {modifier.pressPicture, modifier.lockedPicture,
                                      modifier.singleClickPicture, modifier.releasedPicture}) {
            expectKeyPicture(pictureSetFile(name), sizeOf(*key));
            checked.insert(name);
        }
        const QImage released(pictureSetFile(modifier.releasedPicture));
        EXPECT_NE(QImage(pictureSetFile(modifier.pressPicture)), released) << modifier.name;
        EXPECT_NE(QImage(pictureSetFile(modifier.lockedPicture)), released) << modifier.name;
    }
    // Names differing only in case are different files here ("L_Shift_h.gif", "l_Shift_h.gif").
    EXPECT_TRUE(checked.contains("L_Shift_h.gif") && checked.contains("l_Shift_h.gif"));
}

TEST_F(PictureSet, PlainAndMarkedKeypadPicturesDiffer) {
    const QImage plain(pictureSetFile("1.bmp"));
    const QImage marked(pictureSetFile("2.bmp"));
    EXPECT_EQ(plain.size(), kKeypadKeySize);
    EXPECT_EQ(marked.size(), kKeypadKeySize);
    EXPECT_NE(plain, marked);
    EXPECT_EQ(bmpBitCount(pictureSetFile("1.bmp")), 24);
    EXPECT_EQ(bmpBitCount(pictureSetFile("2.bmp")), 24);
}

TEST_F(PictureSet, BuiltInPicturesLoadInTheirSizes) {
    struct BuiltIn {
        const char* name;
        QSize size;
    };
    // These built-ins are opaque: they load without an alpha channel.
    const BuiltIn opaqueBuiltIns[] = {
        {"keypad/keycap", kKeypadKeySize},  {"keypad/keycap_enter", {72, 145}},
        {"editor/SpeedButton1", {107, 33}}, {"editor/SpeedButton2", {107, 33}},
        {"editor/SpeedButton3", {107, 33}}, {"editor/SpeedButton4", {107, 33}},
    };
    for (const BuiltIn& builtIn : opaqueBuiltIns) {
        const QImage image = BuiltinImage(builtIn.name);
        EXPECT_EQ(image.size(), builtIn.size) << builtIn.name;
        EXPECT_FALSE(image.hasAlphaChannel()) << builtIn.name;
    }
    const QImage background = BuiltinImage("editor/background");
    EXPECT_EQ(background.size(), QSize(970, 280));
    EXPECT_EQ(qAlpha(background.pixel(0, 0)), 0);
    for (const KeyboardKey& key : kKeyboardKeys) {
        const QImage image = BuiltinImage("editor/keys/" + qs(key.name));
        EXPECT_EQ(image.size(), sizeOf(key)) << key.name;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << key.name;
    }
    // An unknown built-in name throws FileOpenError rather than returning an empty image.
    EXPECT_THROW(BuiltinImage("editor/keys/NoSuchKey"), FileOpenError);
}

// A key shows the same picture before its first press as after it: its built-in picture is
// its normal picture as the picture file holds it.
TEST_F(PictureSet, BuiltInKeyPicturesAreTheNormalPictures) {
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (!key.normalPicture.empty()) {
            // Both sides are converted to one format, so the images compare by their pixels alone.
            const auto premultiplied = [](const QImage& image) {
                return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            };
            EXPECT_EQ(premultiplied(BuiltinImage("editor/keys/" + qs(key.name))),
                      premultiplied(QImage(pictureSetFile(key.normalPicture))))
                << key.name;
        }
    }
}

// Every image showing a built-in picture shows the same pixels, the program's own.
TEST_F(PictureSet, BuiltInPicturesAreShared) {
    // Equal constBits pointers mean the two loads share one pixel buffer instead of each holding a
    // copy.
    EXPECT_EQ(BuiltinImage("keypad/keycap").constBits(), BuiltinImage("keypad/keycap").constBits());
}

} // namespace
