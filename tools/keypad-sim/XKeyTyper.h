#pragma once

#include <memory>

struct _XDisplay;

// Types keys the way a keyboard does: through the X server's XTest extension, into whatever
// window has the keyboard focus on the display named by DISPLAY. Not copyable.
class XKeyTyper {
public:
    // Connects to the display. Throws std::runtime_error when it cannot be opened or has no
    // XTest extension.
    XKeyTyper();
    ~XKeyTyper();
    XKeyTyper(const XKeyTyper&) = delete;
    XKeyTyper& operator=(const XKeyTyper&) = delete;

    // Presses and releases the key of the lower-case letter `letter` ('a' to 'z') and returns
    // once the server has handled both events. The key is the letter's position on a US
    // keyboard (X key code = Linux input code + 8), as a USB keyboard sends its usage,
    // whatever the display's layout types there. Throws std::runtime_error for another
    // character.
    void typeLetter(char letter);

    // `handler` runs when the connection to the display breaks; the process ends after it
    // (Xlib allows no way back), so it only tidies up.
    static void onConnectionLost(void (*handler)());

private:
    _XDisplay* m_display = nullptr;
};
