#pragma once

#include "UinputPointer.h"
#include "VncClient.h"
#include "WaylandDesktop.h"

#include <QStringList>

// wlroots' sway on its headless backend, as an unprivileged user where the test is root
// (sway refuses root). grim takes the screenshots and swaymsg tells what sway knows of a window
// and of its input devices.
class SwayDesktop final : public WaylandDesktop {
public:
    // Where the desktop's pointer and keys come from.
    enum class Input {
        // wayvnc, a VNC server whose pointer and keys become the virtual-pointer and
        // virtual-keyboard protocols' events.
        VirtualDevices,
        // The machine's own input devices, which sway reads through libinput with a seat from
        // seatd (started as root, so the test must be root): the pointer is a uinput device the
        // desktop makes, the keys come from the machine's keyboards alone.
        MachineDevices,
    };

    explicit SwayDesktop(Input input = Input::VirtualDevices)
        : WaylandDesktop({"sway", "sway"}), m_input(input) {}

    std::optional<QString> start(const DesktopOutput& output) override;
    QImage screenshot() override;
    QImage emptyDesktop() override;
    void pointer(QPoint pixel, bool leftButtonDown) override;
    void key(const DesktopKey& key, bool down) override;
    std::optional<WindowInfo> windowInfo(const QString& title) override;

    // The names of the input devices sway has taken up; nullopt when it did not tell.
    std::optional<QStringList> inputDevices();

    // The name of the pointer that MachineDevices makes.
    static constexpr const char* kPointerName = "padprog test pointer";

private:
    bool needsUnprivilegedUser() const override { return true; }
    QProcessEnvironment compositorEnvironment() const;
    // For MachineDevices: the pointer, and seatd for sway's seat.
    std::optional<QString> startMachineInput(const DesktopOutput& output);
    std::optional<QByteArray> swaymsg(const QString& type);

    Input m_input;
    VncClient m_vnc;
    UinputPointer m_uinput;
};
