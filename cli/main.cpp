// padprog-cli: lists, backs up, restores and diagnoses the keypad's macros from the command
// line. Where the picture set lies (import prepares a working directory with it) is fixed at
// build time, as for the padprog command: relative to this program's folder when installed.

#include "cli/Cli.h"
#include "device/SlotTransfer.h"
#include "keypad/WorkingDirectory.h"
#include "platform/CommandLine.h"
#include "platform/UserId.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    SystemDeviceIo io;
    CliSystem system;
    system.roots = HidRootsFromEnvironment();
    system.io = &io;
    system.defaultWorkDir = UserWorkingDirectory();
    system.pictureSetDir = InstalledPath(PADPROG_CLI_PICTURES);
    system.ackTimeout = kAckTimeout;
    // A prepared tree stands for the whole system: its udev rules too.
    system.systemRoot = qEnvironmentVariable("HID_SYSROOT");
    system.user = CurrentUser();
    system.seat = [user = system.user] { return QueryLoginSeat(user); };
    system.display = [] {
        return ProbeDisplay(qEnvironmentVariable("WAYLAND_DISPLAY"),
                            qEnvironmentVariable("DISPLAY"),
                            qEnvironmentVariable("XDG_RUNTIME_DIR"));
    };
    QFile in;
    if (in.open(stdin, QIODevice::ReadOnly)) {
        system.in = &in;
    }
    system.out = &out;
    system.err = &err;
    return RunCli(QCoreApplication::arguments().mid(1), system);
}
