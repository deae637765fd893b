// The baseline of the start-up benchmark: a bare Qt window of the keypad window's size that
// waits 100 ms before it is shown, as the keypad window does while it is made. Reports its
// first paint (ProbeReport.h) and ends.

#include "FirstPaint.h"
#include "ProbeReport.h"
#include "keypad/KeypadWindowSize.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(kKeypadClientWidth, kKeypadClientHeight);
    QThread::msleep(kKeypadStartupWaitMs);
    FirstPaintWatch watch(window, [] {
        ReportMark("first_paint");
        ReportMark("ready");
        QCoreApplication::exit(0);
    });
    window.show();
    return QApplication::exec();
}
