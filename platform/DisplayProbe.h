#pragma once

// Whether a window program could reach the user's display: the display server named by
// WAYLAND_DISPLAY or DISPLAY accepts a connection on its socket. Authorisation is not tried.
// On Windows: the process has a visible desktop (not so for a service); the variables do not
// apply there.

#include <QString>
#include <chrono>

struct DisplayStatus {
    bool reachable = false;
    QString detail; // which display, and why it cannot be reached
};

// `waylandDisplay`, `x11Display` and `runtimeDir` are the values of WAYLAND_DISPLAY, DISPLAY
// and XDG_RUNTIME_DIR (empty when unset). A Wayland display is tried first, as Qt does; a
// remote X display ("host:10") is tried over TCP, waiting at most `timeout`.
DisplayStatus ProbeDisplay(const QString& waylandDisplay, const QString& x11Display,
                           const QString& runtimeDir,
                           std::chrono::milliseconds timeout = std::chrono::seconds(2));
