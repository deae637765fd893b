#include "platform/DisplayProbe.h"

#include <windows.h>

// Windows has one display server, the desktop of the process's window station; the Unix
// display variables do not apply. A process without a visible window station (a service)
// cannot show windows.
DisplayStatus ProbeDisplay(const QString&, const QString&, const QString&,
                           std::chrono::milliseconds) {
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (station == nullptr ||
        !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
        return {false, QStringLiteral("the Windows desktop: this process has no window station")};
    }
    if ((flags.dwFlags & WSF_VISIBLE) == 0) {
        return {false, QStringLiteral("the Windows desktop: this process runs without a visible "
                                      "one (as a service)")};
    }
    return {true, QStringLiteral("the Windows desktop")};
}
