#pragma once

// The keyboard-layout step before a transfer: the system makes the active keyboard layout the
// active one again, so that the keypad's acknowledgement keys reach the keypad window as A and
// B. On Windows the design's step: Ctrl+Shift synthesized (the hotkey that switches input
// languages), then the layout named active loaded again with KLF_ACTIVATE; nothing is
// examined. Linux's desktops (X11, Wayland) leave the layout to the session, not to one
// program: there is nothing to do.
void ReactivateKeyboardLayout();
