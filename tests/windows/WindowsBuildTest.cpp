// The Windows build's own check: the cross-built Qt, its plugins, GoogleTest and the pictures
// drawn by the building machine's generator, run under Wine (scripts/wine-run) in the folder of
// the picture set.

#include "platform/RawPicture.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPluginLoader>
#include <gtest/gtest.h>

namespace {

// Pixels of `image` that differ from its top-left one, the line edit's background.
int DrawnPixels(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            drawn += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    return drawn;
}

TEST(WindowsBuild, WidgetsDrawTextOnThePlatformTheRunnerAsked) {
    // QT_QPA_PLATFORM reaches the program through Wine only as WINEQT_QPA_PLATFORM.
    EXPECT_EQ(QApplication::platformName(), QStringLiteral("offscreen"));

    QLineEdit empty;
    QLineEdit typed(QStringLiteral("padprog"));
    for (QLineEdit* edit : {&empty, &typed}) {
        edit->setFrame(false);
        edit->resize(200, 30);
        edit->show();
    }
    const QImage emptyImage = empty.grab().toImage();
    const QImage typedImage = typed.grab().toImage();
    ASSERT_FALSE(typedImage.isNull());
    EXPECT_EQ(DrawnPixels(emptyImage), 0);
    EXPECT_GT(DrawnPixels(typedImage), 0) << "no font drew the text";
}

TEST(WindowsBuild, PluginsLoad) {
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("gif"));

    QPluginLoader windowsPlatform(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                  QStringLiteral("/platforms/qwindows.dll"));
    EXPECT_TRUE(windowsPlatform.load()) << windowsPlatform.errorString().toStdString();
}

TEST(WindowsBuild, PicturesFromTheBuildingMachineReachTheProgram) {
    const QImage fromSet(QStringLiteral("0.gif"));
    EXPECT_FALSE(fromSet.isNull()) << "the picture set's 0.gif did not read";

    ASSERT_GT(RawPicture::kIndexSize, 0U);
    const QImage builtin = RawPicture::Wrap(RawPicture::kBlock, RawPicture::kIndex[0]);
    EXPECT_FALSE(builtin.isNull());
}

} // namespace
