#pragma once

#include "VncClient.h"
#include "WaylandDesktop.h"

// wlroots' sway on its headless backend, as an unprivileged user where the test is root
// (sway refuses root). Input goes through wayvnc, a VNC server whose pointer and keys become
// the virtual-pointer and virtual-keyboard protocols' events; grim takes the screenshots and
// swaymsg tells what sway knows of a window.
class SwayDesktop final : public WaylandDesktop {
public:
    std::optional<QString> start(const DesktopOutput& output) override;
    QProcessEnvironment clientEnvironment() const override;
    QImage screenshot() override;
    QImage emptyDesktop() override;
    void pointer(QPoint pixel, bool leftButtonDown) override;
    void key(const DesktopKey& key, bool down) override;
    std::optional<WindowInfo> windowInfo(const QString& title) override;

private:
    bool needsUnprivilegedUser() const override { return true; }
    QProcessEnvironment compositorEnvironment() const;

    QString m_socket; // the compositor's Wayland socket, an absolute path
    VncClient m_vnc;
};
