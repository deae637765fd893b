// The first baseline of the start-up benchmark: a bare Qt window of the keypad window's size
// that waits 100 ms before it is shown, as the keypad window does while it is made.

#include "BaselineWindow.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    return ShowAsKeypadWindow(window);
}
