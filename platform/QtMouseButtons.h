#pragma once

// How the windows' mouse buttons correspond to Qt's; for the GUI layer itself.

#include "platform/Types.h"

#include <Qt>

struct MouseButtonPair {
    TMouseButton button;
    Qt::MouseButton qtButton;
};

inline constexpr MouseButtonPair kMouseButtons[] = {
    {TMouseButton::mbLeft, Qt::LeftButton},
    {TMouseButton::mbRight, Qt::RightButton},
    {TMouseButton::mbMiddle, Qt::MiddleButton},
};

// Any other Qt button counts as the left one.
inline TMouseButton ToMouseButton(Qt::MouseButton qtButton) {
    for (const MouseButtonPair& pair : kMouseButtons) {
        if (pair.qtButton == qtButton) {
            return pair.button;
        }
    }
    return TMouseButton::mbLeft;
}

inline Qt::MouseButton ToQtButton(TMouseButton button) {
    for (const MouseButtonPair& pair : kMouseButtons) {
        if (pair.button == button) {
            return pair.qtButton;
        }
    }
    return Qt::LeftButton;
}
