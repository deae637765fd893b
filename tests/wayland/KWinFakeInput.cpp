// A Wayland client of KWin that turns the commands it reads, one a line on its standard input,
// into pointer and key events through KWin's fake-input protocol:
//   motion X Y         the pointer to (X, Y), in the desktop's logical coordinates
//   button CODE STATE  a pointer button (a Linux input code) pressed (1) or released (0)
//   key CODE STATE     a key (a Linux input code) pressed (1) or released (0)
// It answers "ready" once KWin has granted the protocol, and "done" once KWin has taken each
// command's event. KWin offers the protocol only to a program that a desktop file names as
// asking for it; without it, this program says so on its standard error and ends with 1.

#include "fake-input-client-protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <wayland-client.h>

namespace {

// The protocol's version that has absolute motion and keys.
constexpr std::uint32_t kKeysVersion = 4;

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
        version >= kKeysVersion) {
        static_cast<Globals*>(data)->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kKeysVersion));
    }
}

void Removed(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{Announced, Removed};

// Carries out one command line; false when it is not one.
bool Run(org_kde_kwin_fake_input* input, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "motion") {
        double x = 0;
        double y = 0;
        if (words >> x >> y) {
            org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
            return true;
        }
    } else if (command == "button" || command == "key") {
        std::uint32_t code = 0;
        std::uint32_t state = 0;
        if (words >> code >> state) {
            (command == "button" ? org_kde_kwin_fake_input_button
                                 : org_kde_kwin_fake_input_keyboard_key)(input, code, state);
            return true;
        }
    }
    return false;
}

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "no Wayland display\n";
        return EXIT_FAILURE;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.fakeInput == nullptr) {
        std::cerr << "KWin does not offer " << org_kde_kwin_fake_input_interface.name << " version "
                  << kKeysVersion << " to this program\n";
        return EXIT_FAILURE;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "padprog tests",
                                         "types and clicks as the tests' user");
    if (wl_display_roundtrip(display) < 0) {
        return EXIT_FAILURE;
    }
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (!Run(globals.fakeInput, line)) {
            std::cerr << "not a command: " << line << '\n';
            return EXIT_FAILURE;
        }
        if (wl_display_roundtrip(display) < 0) {
            return EXIT_FAILURE;
        }
        std::cout << "done" << std::endl;
    }
    wl_display_disconnect(display);
    return EXIT_SUCCESS;
}
