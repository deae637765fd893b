#pragma once

// padprog-cli: its commands run over what the system offers them, so that tests can hand in
// their own device trees, device access, clock and output.

#include "device/DeviceIo.h"
#include "device/HidRoots.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <chrono>

struct CliSystem {
    HidRoots roots;                          // where the keypad is looked for
    DeviceIo* io = nullptr;                  // device access; not owned
    QString defaultWorkDir;                  // the working directory without --dir
    std::chrono::milliseconds ackTimeout{0}; // how long a slot's acknowledgements may take
    QTextStream* out = nullptr;              // listings, progress, check results; not owned
    QTextStream* err = nullptr;              // errors; not owned
};

// Runs the command line `arguments` (without the program name); returns the exit status
// (kExit... in CommandLine.h).
int RunCli(const QStringList& arguments, CliSystem& system);
