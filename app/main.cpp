#include "app/Program.h"
#include "keypad/TForm1.h"
#include "platform/TApplication.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (!TApplication::DisplayAvailable()) {
        std::fputs("padprog: no display to show its windows on (DISPLAY is not set); "
                   "start it from a desktop session\n",
                   stderr);
        return kStartupFailedExitStatus;
    }
    TApplication application(argc, argv);
    PosixDeviceIo deviceIo;
    Program program(HidRootsFromEnvironment(), deviceIo);
    if (!program.start()) {
        return kStartupFailedExitStatus;
    }
    application.Run(program.keypadWindow());
    return 0;
}
