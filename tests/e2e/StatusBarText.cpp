#include "StatusBarText.h"

#include "device/Transfer.h"
#include "keypad/KeypadWindowLayout.h"
#include "platform/FontMapping.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr int kInkGray = 128; // darker pixels are text

bool IsInk(QRgb pixel) {
    return qGray(pixel) < kInkGray;
}

// The box around the ink of `image` within `area`; empty when there is none.
QRect InkBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (IsInk(image.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// How many pixels differ between the ink in `boxA` of `a` and in `boxB` of `b`, the two
// boxes laid on each other by their top left corners.
int InkMismatch(const QImage& a, const QRect& boxA, const QImage& b, const QRect& boxB) {
    const auto inkAt = [](const QImage& image, const QRect& box, int x, int y) {
        return x < box.width() && y < box.height() && IsInk(image.pixel(box.x() + x, box.y() + y));
    };
    int mismatch = 0;
    for (int y = 0; y < std::max(boxA.height(), boxB.height()); ++y) {
        for (int x = 0; x < std::max(boxA.width(), boxB.width()); ++x) {
            mismatch += inkAt(a, boxA, x, y) != inkAt(b, boxB, x, y) ? 1 : 0;
        }
    }
    return mismatch;
}

// The status bar's bounds in picture pixels.
QRect StatusBar(int scale) {
    return {kStatusBarBounds.left * scale, kStatusBarBounds.top * scale,
            kStatusBarBounds.width * scale, kStatusBarBounds.height * scale};
}

// A status text as the status bar draws it: its ink and the box around that.
struct DrawnStatus {
    QString text;
    QImage image;
    QRect ink;
};

// Every status text, drawn once at each scale in the status bar's font.
const std::vector<DrawnStatus>& DrawnStatusTexts(int scale) {
    static std::map<int, std::vector<DrawnStatus>> drawn;
    std::vector<DrawnStatus>& all = drawn[scale];
    if (!all.empty()) {
        return all;
    }
    for (int code = 0; code <= UINT8_MAX; ++code) {
        const std::optional<QString> text = StatusText(static_cast<std::uint8_t>(code));
        if (!text) {
            continue;
        }
        // Wide enough for the longest text, which the bar itself cuts off.
        const QRect bar = StatusBar(scale);
        QImage image(2 * bar.width(), bar.height(), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(ToQFont(kStatusBarFont));
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 2 * kStatusBarBounds.width, kStatusBarBounds.height),
                         Qt::AlignLeft | Qt::AlignVCenter, *text);
        painter.end();
        all.push_back({*text, image, InkBox(image, image.rect())});
    }
    return all;
}

} // namespace

bool ShowsInk(const QImage& window, const QRect& area, int frame) {
    return !InkBox(window, area.adjusted(frame, frame, -frame, -frame)).isEmpty();
}

QString StatusTextShown(const QImage& window, int scale) {
    const int frame = kSunkenFrame * scale;
    const QRect shown = InkBox(window, StatusBar(scale).adjusted(frame, frame, -frame, -frame));
    if (shown.isEmpty()) {
        return {};
    }
    QString nearest;
    int fewestMismatches = INT_MAX;
    for (const DrawnStatus& status : DrawnStatusTexts(scale)) {
        const int mismatches = InkMismatch(window, shown, status.image, status.ink);
        if (mismatches < fewestMismatches) {
            nearest = status.text;
            fewestMismatches = mismatches;
        }
    }
    return nearest;
}
