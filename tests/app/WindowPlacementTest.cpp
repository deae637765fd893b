// Both windows on a screen too small for them, as large fonts or scaling make it: run once per
// screen set-up (see CMakeLists.txt), offscreen.

#include "app/Program.h"
#include "editor/TForm2.h"
#include "keypad/TForm1.h"

#include "TestSupport.h"

#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <iostream>

TEST(WindowPlacement, BothWindowsStayOnTheScreen) {
    PreparedWorkDir dir;
    SystemDeviceIo io;
    Program program(HidRootsUnder(dir.file("no-devices").toStdString()), io);
    ASSERT_TRUE(program.start());
    TForm* const windows[] = {&program.keypadWindow(), &program.editorWindow()};
    for (TForm* window : windows) {
        SCOPED_TRACE(window->widget()->objectName().toStdString() + " " +
                     window->Caption().toStdString());
        window->Show();
        const QRect available = window->widget()->screen()->availableGeometry();
        const QRect frame = window->widget()->frameGeometry();
        std::cout << "screen " << available.width() << "x" << available.height() << ", window at "
                  << frame.x() << "," << frame.y() << "\n";
        // Never off the top or the left; within the right and bottom edges where it fits.
        EXPECT_GE(frame.left(), available.left());
        EXPECT_GE(frame.top(), available.top());
        if (frame.width() <= available.width()) {
            EXPECT_LE(frame.right(), available.right());
        }
        if (frame.height() <= available.height()) {
            EXPECT_LE(frame.bottom(), available.bottom());
        }
        window->Hide();
    }
}
