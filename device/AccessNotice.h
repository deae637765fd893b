#pragma once

#include "device/KeypadSearch.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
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

// What the user is told when a report could not be sent to the keypad found at `devicePath`
// (and not unplugged): the node and the system's error `error` (errno), of the write, or of
// opening the node for reading and writing when `openFailed` (which the search tried; a
// refusal for want of permission is told as AccessProblemMessage does).
QString WriteProblemMessage(const std::string& devicePath, int error, bool openFailed);

// The same for a write that took only `written` of the report's `reportBytes` bytes.
QString ShortWriteMessage(const std::string& devicePath, std::int64_t written,
                          std::size_t reportBytes);
