#pragma once

#include "device/AccessNotice.h"

#include <QString>
#include <cstdint>

// What the user is told of a keypad problem, in the keypad window's error display and in
// padprog-cli's lines alike. A refusal names the node, that access is missing and how to get it
// (the udev rule, reloading udev, replugging the keypad); a failed open or write names the node
// and the system's error, and a short write the bytes it took, each with what to do next.
QString KeypadProblemMessage(const KeypadProblem& problem);

// What the user is told when the transfer of `slot` timed out before its first report was
// sent: the macro is saved but not on the keypad, nothing was sent, why, and what to do.
QString NothingSentMessage(std::uint8_t slot);
