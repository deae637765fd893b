#pragma once

#include <QString>
#include <chrono>
#include <optional>

// The test guest's side of the real-kernel test bed (tests/vm). These helpers run inside the
// guest, where the keypad is a USB gadget on dummy_hcd and the kernel's USB, HID and input
// stacks are the real ones.

// The device node of the keypad's keyboard (/dev/input/eventN), found through sysfs by the
// name the keypad gives itself and the interface it sits on; waits up to `wait` for it to
// appear. nullopt when it did not.
std::optional<QString> KeypadKeyboardNode(std::chrono::milliseconds wait);

// The hidraw node of the keypad's programming interface (/dev/hidrawN), found the same way.
std::optional<QString> KeypadProgrammingNode(std::chrono::milliseconds wait);
