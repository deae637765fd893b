#pragma once

#include "tools/keypad-sim/Simulator.h"

// Plays the keypad as a USB gadget (see KeypadGadget): reads the output reports the computer
// writes to the programming interface, stores the records they carry (see KeypadProtocol)
// and types each acknowledgement as a key press and release on the gadget's keyboard, until
// SIGINT, SIGTERM or SIGHUP; then it lists the macro of every slot it was given and removes a
// gadget it made. Uses the acknowledgement options, the USB version, the events file and the
// controller of `options`. Returns 0, or 1 when it could not start.
//
// The events file gets the lines of RunSimulator's, with these differences:
//   ready <gadget dir> <udc>  the gadget is bound and its programming node is being read
//   report <hex>              an output report as the gadget received it (32 bytes: the kernel
//                             strips the report ID, which the keypad has none of)
//   ack A / ack B             the key's press and release were handed to the controller
// and no opened or closed lines (a gadget cannot see the computer open its node).
int RunGadgetKeypad(const SimulatorOptions& options);
