#pragma once

#include <cstdint>
#include <string>

// The keypad as a real USB device: a gadget made through configfs (the kernel's libcomposite)
// and bound to a USB device controller (UDC), so that the computer on the other side of the
// controller enumerates it like the hardware. It carries the keypad's identity (vendor 0xFFFF,
// product 0x0200, the given bcdDevice) and two HID functions, in this interface order:
// - the keyboard, a boot keyboard with 8-byte input reports through which the keypad types;
// - the programming interface: Consumer Control (0x000C/0x0001) with one 32-byte output
//   report without report ID.
// Each function has a device node /dev/hidgN: the computer's output reports are read from it,
// input reports written to it reach the computer.

// The gadget's directory name below configfs's usb_gadget directory.
inline constexpr const char* kKeypadGadgetName = "padprog-keypad";
// The computer names the keypad "<manufacturer> <product>"; its keyboard's input device too.
inline constexpr const char* kKeypadManufacturer = "padprog";
inline constexpr const char* kKeypadProduct = "Simulated keypad";

class KeypadGadget {
public:
    // Makes the gadget below `gadgetsDir` (configfs's usb_gadget directory), or takes the one
    // of that name that exists there (made earlier, by this tool or a boot script, with the
    // functions hid.keyboard and hid.programming), and binds it to the controller `udc`
    // (empty: the first one in /sys/class/udc) unless it is bound already. Throws
    // std::runtime_error saying what is missing (configfs, libcomposite, a controller).
    KeypadGadget(const std::string& gadgetsDir, std::uint16_t usbVersion, const std::string& udc);
    // Unbinds and removes a gadget this object made; one it took stays as it was.
    ~KeypadGadget();
    KeypadGadget(const KeypadGadget&) = delete;
    KeypadGadget& operator=(const KeypadGadget&) = delete;

    const std::string& dir() const { return m_dir; }
    const std::string& udc() const { return m_udc; }
    const std::string& keyboardNode() const { return m_keyboardNode; }
    const std::string& programmingNode() const { return m_programmingNode; }

    // Unplugs the keypad from the computer (the gadget unbound from its controller) or plugs it
    // back in (bound again). Throws std::runtime_error when the controller refuses.
    void unplug();
    void plugIn();

private:
    void make(std::uint16_t usbVersion);
    void bind(const std::string& udc);
    void remove() noexcept;

    std::string m_dir;
    std::string m_udc;
    bool m_made = false;
    std::string m_keyboardNode;
    std::string m_programmingNode;
};

// Where configfs keeps USB gadgets.
inline constexpr const char* kConfigfsGadgetsDir = "/sys/kernel/config/usb_gadget";
