#include "tools/keypad-sim/XKeyTyper.h"

#include "platform/KeyPositions.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

void (*g_connectionLost)() = nullptr;

int ConnectionLost(Display*) {
    std::fputs("padprog-keypad-sim: lost the connection to the X display\n", stderr);
    if (g_connectionLost != nullptr) {
        g_connectionLost();
    }
    std::_Exit(EXIT_FAILURE);
}

} // namespace

XKeyTyper::XKeyTyper() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        throw std::runtime_error("DISPLAY is not set: the acknowledgements are typed on an X "
                                 "display (--no-ack needs none)");
    }
    m_display = XOpenDisplay(name);
    if (m_display == nullptr) {
        throw std::runtime_error(std::string("cannot open the X display ") + name +
                                 " to type the acknowledgements");
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(m_display);
        throw std::runtime_error("the X display has no XTest extension");
    }
    XSetIOErrorHandler(ConnectionLost);
}

XKeyTyper::~XKeyTyper() {
    XCloseDisplay(m_display);
}

void XKeyTyper::typeLetter(char letter) {
    // A keyboard sends the key at a position (the HID usage of the letter as a US keyboard
    // labels it); what the desktop's layout types there is the layout's business.
    const std::optional<std::uint32_t> scanCode =
        ScanCodeOfKey(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (!scanCode) {
        throw std::runtime_error(std::string("no keyboard key for '") + letter + "'");
    }
    const auto key = static_cast<KeyCode>(*scanCode); // the X key code
    XTestFakeKeyEvent(m_display, key, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    XSync(m_display, False);
}

void XKeyTyper::onConnectionLost(void (*handler)()) {
    g_connectionLost = handler;
}
