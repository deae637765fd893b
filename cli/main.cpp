// padprog-cli: lists, restores and diagnoses the keypad's macros from the command line.

#include "cli/Cli.h"
#include "device/SlotTransfer.h"
#include "keypad/WorkingDirectory.h"

#include <QCoreApplication>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    PosixDeviceIo io;
    CliSystem system;
    system.roots = HidRootsFromEnvironment();
    system.io = &io;
    system.defaultWorkDir = UserWorkingDirectory();
    system.ackTimeout = kAckTimeout;
    // A prepared tree stands for the whole system: its udev rules too.
    system.systemRoot = qEnvironmentVariable("HID_SYSROOT");
    system.user = ::getuid();
    system.seat = [user = system.user] { return QueryLoginSeat(user); };
    system.display = [] {
        return ProbeDisplay(qEnvironmentVariable("WAYLAND_DISPLAY"),
                            qEnvironmentVariable("DISPLAY"),
                            qEnvironmentVariable("XDG_RUNTIME_DIR"));
    };
    system.out = &out;
    system.err = &err;
    return RunCli(QCoreApplication::arguments().mid(1), system);
}
