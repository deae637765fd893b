// The second baseline of the start-up benchmark: the bare window (BareWindow.cpp) drawing the
// keypad window's legends, each in its own font, mapped to an installed face as the windows
// map it. Everything a window pays for its text (the font configuration, Qt's font database,
// a font engine per face and size, the first shaping in each, the glyphs) is paid here too, and
// nothing else the keypad window does.

#include "BaselineWindow.h"

#include "keypad/KeypadTable.h"
#include "platform/FontMapping.h"
#include "platform/Utf8View.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <vector>

namespace {

class LegendsWindow final : public QWidget {
public:
    LegendsWindow() {
        for (const KeypadLegend& row : kKeypadLegends) {
            m_legends.push_back({ToQFont(row.font()), row.font().color, QPoint(row.left, row.top),
                                 fromUtf8View(row.text)});
        }
    }

protected:
    // Laid out in the room right and below of each legend's corner, aligned as a label's.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const Legend& legend : m_legends) {
            painter.setFont(legend.font);
            painter.setPen(legend.color);
            painter.drawText(QRect(legend.at, rect().bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                             legend.text);
        }
    }

private:
    struct Legend {
        QFont font;
        QColor color;
        QPoint at;
        QString text;
    };
    std::vector<Legend> m_legends;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    LegendsWindow window;
    return ShowAsKeypadWindow(window);
}
