#pragma once

// padprog-cli: its commands run over what the system offers them, so that tests can hand in
// their own device trees, device access, clock and output.

#include "device/DeviceIo.h"
#include "device/HidRoots.h"
#include "device/HotplugWatcher.h"
#include "platform/DisplayProbe.h"
#include "platform/LoginSeat.h"
#include "platform/UserId.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct CliSystem {
    HidRoots roots;                          // where the keypad is looked for
    DeviceIo* io = nullptr;                  // device access; not owned
    QString defaultWorkDir;                  // the working directory without --dir
    QString pictureSetDir;                   // holds BMP/, for preparing a working directory
    std::chrono::milliseconds ackTimeout{0}; // how long a slot's acknowledgements may take
    QString systemRoot;                      // prefix of the udev rule folders (HID_SYSROOT)
    UserId user = 0;                         // the user whose access is checked
    std::function<SeatStatus()> seat;        // whether the user is at a local seat
    std::function<DisplayStatus()> display;  // whether a display is reachable
    // The hotplug events below some roots (program --wait waits on them, doctor names their
    // source); nullptr, with the reason in `whyNone`, where there are none.
    std::function<std::unique_ptr<HotplugWatcher>(const HidRoots& roots, std::string* whyNone)>
        openHotplug = [](const HidRoots& roots, std::string* whyNone) {
            return OpenHotplugWatcher(roots, whyNone);
        };
    // The clock program --wait counts its time on.
    std::function<std::chrono::steady_clock::time_point()> now = [] {
        return std::chrono::steady_clock::now();
    };
    QIODevice* in = nullptr;    // standard input, open for reading (import -); not owned
    QTextStream* out = nullptr; // listings, progress, check results; not owned
    QTextStream* err = nullptr; // errors; not owned
};

// Runs the command line `arguments` (without the program name); returns the exit status
// (kExit... in CommandLine.h).
int RunCli(const QStringList& arguments, CliSystem& system);
