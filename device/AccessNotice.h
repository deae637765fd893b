#pragma once

#include "device/KeypadSearch.h"

#include <QString>
#include <string_view>

// The udev rule that gives the user at the seat access to the keypad's hidraw nodes: the file
// the installation puts in place, and the rule line it holds.
inline constexpr std::string_view kUdevRuleFile = "70-padprog.rules";
inline constexpr std::string_view kUdevRuleLine =
    R"(KERNEL=="hidraw*", ATTRS{idVendor}=="ffff", ATTRS{idProduct}=="0200", TAG+="uaccess")";
// The command that makes udev apply changed rules to the devices present.
inline constexpr std::string_view kUdevReloadCommand =
    "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw";

// What the user is told when the keypad's node may not be opened: which node, that access is
// missing, and how to get it (the rule, reloading udev, replugging the keypad).
QString AccessProblemMessage(const RefusedNode& node);
