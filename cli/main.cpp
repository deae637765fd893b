// padprog-cli: lists, restores and diagnoses the keypad's macros from the command line.

#include "cli/Cli.h"
#include "device/SlotTransfer.h"
#include "keypad/WorkingDirectory.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    PosixDeviceIo io;
    CliSystem system;
    system.roots = HidRootsFromEnvironment();
    system.io = &io;
    system.defaultWorkDir =
        DefaultWorkingDirectory(qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    system.ackTimeout = kAckTimeout;
    system.out = &out;
    system.err = &err;
    return RunCli(QCoreApplication::arguments().mid(1), system);
}
