// Start-up: the keypad window is drawn first; the editor follows before anything the user
// does is handled.

#include "ProgramFixture.h"

#include <QCoreApplication>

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
