#include "platform/KeyboardLayout.h"

// X11 and Wayland leave the layout to the session: there is no layout to re-activate.
void ReactivateKeyboardLayout() {}
