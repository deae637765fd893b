#pragma once

// What the start-up benchmark's baseline windows share: the window is given the keypad
// window's size, the start waits as long as the keypad window's making does, and the window is
// shown; its first paint is reported (ProbeReport.h) and the run ends. The application object
// must exist; returns the event loop's exit status.

#include "FirstPaint.h"
#include "ProbeReport.h"
#include "keypad/KeypadWindowSize.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

inline int ShowAsKeypadWindow(QWidget& window) {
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
