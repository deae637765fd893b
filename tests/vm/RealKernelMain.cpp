// vm_tests' entry: the keypad's keyboard is handed to Qt's evdev keyboard plugin before the
// application starts, so its typing reaches the focused window through the kernel's input
// stack as it does on a desktop.

#include "RealKernel.h"

#include "TestSupport.h"

#include <cstdio>

namespace {

using namespace std::chrono_literals;

constexpr auto kKeyboardWait = 10s;

} // namespace

int main(int argc, char** argv) {
    const std::optional<QString> keyboard = KeypadKeyboardNode(kKeyboardWait);
    if (!keyboard) {
        std::fputs("vm_tests: the keypad's keyboard did not appear as an input device\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_GENERIC_PLUGINS", ("evdevkeyboard:" + *keyboard).toUtf8());
    return RunTestProgram(argc, argv);
}
