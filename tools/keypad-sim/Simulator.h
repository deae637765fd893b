#pragma once

#include "tools/keypad-sim/KeypadProtocol.h"
#include "tools/keypad-sim/SimulatedKeypadTree.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SimulatorOptions {
    std::filesystem::path dir; // where the tree goes (missing or empty); empty: a new temporary
                               // directory
    AckPolicy ackPolicy = AckPolicy::Both;
    std::chrono::milliseconds ackDelay{0}; // between a report and its acknowledgement
    std::uint16_t usbVersion = kKeypadUsbVersion;
    std::filesystem::path eventsFile; // machine-readable record of events; empty: none
    std::vector<std::string> command; // run with HID_SYSROOT set; the simulator ends with it
    bool gadget = false;              // a USB gadget in place of the tree (see RunGadgetKeypad)
    bool unplugged = false;           // start with the keypad unplugged (SIGUSR2 plugs it in)
    std::string udc;                  // the gadget's USB device controller; empty: the first one
};

// Runs the simulated keypad: builds its device tree, prints "HID_SYSROOT=<dir>" once the
// programming node is being read (or, when it starts unplugged, once the tree's folders are
// there), then reads output reports, stores the records they carry and gives the
// acknowledgements (see KeypadProtocol) until SIGINT, SIGTERM or SIGHUP, or until `command`
// ends; then it lists the macro of every slot it was given. SIGUSR1 unplugs the keypad (its
// nodes go from the tree, as the kernel takes a device's nodes away) and SIGUSR2 plugs it back
// in (its nodes come back, the device node last); an unplugged keypad answers nothing. An
// acknowledgement is a key press and release on the keyboard node (two boot keyboard input
// reports), and is also typed on the X display when DISPLAY names one. Readable lines go to
// standard output, problems to standard error. The tree is removed at the end. Returns the exit
// status: the command's, else 0; 1 when the simulator could not start.
//
// The events file gets one line per event, "<ms since start> <event> [<fields>]":
//   ready <dir>            the tree is built and the programming node is being read (or the
//                          keypad is unplugged, with --unplugged)
//   unplugged / plugged    the keypad was unplugged or plugged in (SIGUSR1, SIGUSR2)
//   opened / closed        a program opened or closed the programming node (opens or
//                          closes in quick succession may show as one event)
//   report <hex>           an output report arrived (33 bytes)
//   ack A / ack B          the acknowledgement was given (and handled by the X server, if
//                          typed there)
//   record <slot> <mmuu>…  a record was stored: slot, then each stroke as modifier and usage
//   problem <text>         a report or a record was dropped
int RunSimulator(const SimulatorOptions& options);
