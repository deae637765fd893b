#pragma once

#include "platform/SyntheticInput.h"
#include "platform/TForm.h"
#include "platform/Types.h"
#include "platform/Utf8View.h"

#include <stdexcept>
#include <string>
#include <string_view>

// Finding the windows' controls by their names ("Key_17", "KeyShift1L", "SpeedButton2"), as
// the windows name them. An unknown name throws std::invalid_argument, which fails the test.

// The bounds of the key called `name` in its window's client area: a key of the keypad
// picture ("Key_17", the Enter key "Key_28") or of the editor's on-screen keyboard ("KeyA"),
// from the tables the windows are built from. For a program that runs in another process.
ControlBounds KeyBounds(std::string_view name);

// The control called `name` on `form`, which must be of kind T.
template <typename T = TControl> T& ControlNamed(const TForm& form, std::string_view name) {
    auto* control = dynamic_cast<T*>(form.FindComponent(fromUtf8View(name)));
    if (control == nullptr) {
        throw std::invalid_argument("no control of that kind called " + std::string(name));
    }
    return *control;
}

// Clicks the middle of the control called `name` on the shown `form`, through the window
// system's path (the topmost control there takes the click).
void ClickControl(TForm& form, std::string_view name, TMouseButton button = TMouseButton::mbLeft);
