#pragma once

#include "device/KeypadSearch.h"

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

// Why the keypad cannot be used, or did not take a report: a value, which each front end words.
enum class KeypadProblemKind : std::uint8_t {
    Refused,     // the node may not be opened with `access`: permission denied
    OpenFailed,  // opening the node for reading and writing failed otherwise, with `error`
    WriteFailed, // writing a report failed with `error` (the keypad was not unplugged)
    ShortWrite,  // a write took only `written` of the report's `reportBytes` bytes
};

struct KeypadProblem {
    KeypadProblemKind kind = KeypadProblemKind::Refused;
    std::string devicePath{};                  // the keypad's node
    NodeAccess access = NodeAccess::ReadWrite; // Refused: the access that was refused
    int error = 0;                             // errno, with OpenFailed and WriteFailed
    std::int64_t written = 0;                  // ShortWrite: bytes written
    std::size_t reportBytes = 0;               // ShortWrite: bytes of the report

    bool operator==(const KeypadProblem&) const = default;
};

// The refusal of `node`.
KeypadProblem RefusalProblem(const RefusedNode& node);

// Opening the keypad's node at `devicePath` for reading and writing failed with `error`
// (errno): a refusal for want of permission is Refused, any other error OpenFailed.
KeypadProblem ReadWriteOpenProblem(const std::string& devicePath, int error);
