// Start-up: the keypad window is drawn first; the editor follows before anything the user
// does is handled.

#include "ProgramFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <unistd.h>

namespace {

constexpr int kEventLoopPasses = 3; // showing, painting, the work queued behind the paint

void runEventLoopPasses() {
    for (int i = 0; i < kEventLoopPasses; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST_F(ProgramTest, TheEditorIsCreatedHiddenRightAfterTheKeypadWindowIsDrawn) {
    EXPECT_EQ(state().Form2, nullptr);
    runEventLoopPasses();
    ASSERT_NE(state().Form2, nullptr);
    EXPECT_FALSE(editor().Visible());
    EXPECT_TRUE(keypad().Visible());
}

TEST_F(ProgramTest, AClickBeforeTheEditorIsCreatedFindsItCreated) {
    ASSERT_EQ(state().Form2, nullptr);
    clickKeypadKey("Key_9");
    ASSERT_NE(state().Form2, nullptr);
    EXPECT_TRUE(editor().Visible());
    EXPECT_FALSE(keypad().Visible());
}

// A recovery record that is no save of padprog's (here a link to the user's own file) is shown
// at start and left alone; the window opens all the same.
TEST(StartUpRecordTest, ARecordThatIsNotPadprogsIsShownAndLeftAlone) {
    PreparedWorkDir dir;
    writeFileBytes(dir.file("notes.txt"), "the user's own\n");
    ASSERT_EQ(symlink("../notes.txt", QFile::encodeName(dir.slotFile(".padprog-intent"))), 0);
    QTemporaryDir devices;
    HidFixtureTree tree(devices.path().toStdString());
    SystemDeviceIo io;
    RecordingErrorDisplay errors;
    Program program(tree.roots(), io);
    ASSERT_TRUE(program.start());
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages()[0].startsWith("\"" + dir.slotFile(".padprog-intent") +
                                                "\" is not a record of a save that padprog began"))
        << errors.messages()[0].toStdString();
    EXPECT_TRUE(QFile::exists(dir.slotFile(".padprog-intent")));
    EXPECT_EQ(readFileBytes(dir.file("notes.txt")), "the user's own\n");
}
