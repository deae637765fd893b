#pragma once

#include "platform/TForm.h"
#include "platform/Types.h"

#include <QString>
#include <cstdint>

// Input events delivered through the window system's path, as a user's would be: the event
// reaches whatever control lies topmost at the point. For tests and tools.
namespace SyntheticInput {

// Presses and releases `button` at (x, y) in the form's client area. The form must be shown.
void ClickAt(TForm& form, int x, int y, TMouseButton button = TMouseButton::mbLeft);
void PressAt(TForm& form, int x, int y, TMouseButton button = TMouseButton::mbLeft);
void ReleaseAt(TForm& form, int x, int y, TMouseButton button = TMouseButton::mbLeft);
// Types one key (a virtual-key code such as 0x41) into the form's focus control.
void TypeKey(TForm& form, TKeyCode key);
// Types one key as a keyboard layout delivers it: the physical key's native scan code (the
// evdev code + 8, as X11 and Wayland report it; 0 for none), the layout's Qt key and text.
void TypeLayoutKey(TForm& form, std::uint32_t nativeScanCode, int qtKey, const QString& text);

// Asks the form to close as the window manager's close button does.
void RequestClose(TForm& form);

} // namespace SyntheticInput
