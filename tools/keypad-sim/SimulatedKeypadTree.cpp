/*
 * Builds and tears down the simulated keypad's device tree. The two fixture devices share the USB
 * version and port and a FIFO node, and differ only in their report descriptor. They are added as
 * nodes 0 and 1. Removal takes them away in the reverse of that order.
 */
#include "tools/keypad-sim/SimulatedKeypadTree.h"

#include "tools/hidfixture/HidFixtureTree.h"

namespace {
constexpr unsigned kKeyboardNode = 0;
constexpr unsigned kProgrammingNode = 1;
constexpr unsigned kKeypadUsbPort = 2;
} // namespace

SimulatedKeypadTree BuildSimulatedKeypadTree(const std::filesystem::path& root,
                                             std::uint16_t usbVersion) {
    HidFixtureTree tree(root);
    FixtureHidDevice keyboard;
    keyboard.usbVersion = usbVersion;
    keyboard.usbPort = kKeypadUsbPort;
    keyboard.reportDescriptor = SampleDescriptors::bootKeyboard();
    keyboard.node = FixtureNode::Fifo;
    // The programming interface is copied from the keyboard, so both share the USB version, the
    // port and the FIFO node and appear as one USB device.
    FixtureHidDevice programming = keyboard;
    programming.reportDescriptor = SampleDescriptors::keypad();
    return SimulatedKeypadTree{tree.add(kKeyboardNode, keyboard),
                               tree.add(kProgrammingNode, programming)};
}

void RemoveSimulatedKeypad(const std::filesystem::path& root) {
    HidFixtureTree tree(root);
    for (const unsigned node : {kProgrammingNode, kKeyboardNode}) {
        tree.remove(node);
    }
}
