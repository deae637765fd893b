// A named pipe in the slot folder, which only Linux's file system holds.

#include "app/Program.h"
#include "platform/Errors.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

// A named pipe in place of a slot file is refused at once, naming it, instead of hanging the
// program at start-up.
TEST(KeypadStartup, FailsOnASlotFileThatIsANamedPipeWithoutWaiting) {
    PreparedWorkDir dir;
    ScopedFifo fifo(dir.slotFile("KeyCode40.txt"));
    SystemDeviceIo io;
    Program program(HidRootsUnder(dir.file("no-devices").toStdString()), io);
    RecordingErrorDisplay errors;
    EXPECT_FALSE(program.start());
    ASSERT_EQ(errors.messages().size(), 1);
    EXPECT_TRUE(errors.messages()[0].contains("log/KeyCode40.txt\". It is not a regular file."))
        << errors.messages()[0].toStdString();
    EXPECT_FALSE(fifo.released()) << "the start waited on the pipe";
}
