// vm_tests' entry: the keypad's keyboard is handed to Qt's evdev keyboard plugin before the
// application starts, so its typing reaches the focused window through the kernel's input
// stack as it does on a desktop.

#include "RealKernel.h"

#include "TestSupport.h"
#include "tools/keypad-sim/KeypadGadget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kKeyboardWait = 10s;
constexpr auto kPollPeriod = 20ms;
constexpr const char* kInputClassDir = "/sys/class/input";
// The keypad's keyboard is its first interface.
constexpr const char* kKeyboardInterfaceSuffix = "/input0";

QString ReadLine(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed() : QString();
}

} // namespace

std::optional<QString> KeypadKeyboardNode(std::chrono::milliseconds wait) {
    const QString name = QStringLiteral("%1 %2").arg(kKeypadManufacturer, kKeypadProduct);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        const QDir inputs(QString::fromLatin1(kInputClassDir));
        for (const QString& node : inputs.entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString device = inputs.filePath(node) + QStringLiteral("/device/");
            if (ReadLine(device + QStringLiteral("name")) == name &&
                ReadLine(device + QStringLiteral("phys")).endsWith(kKeyboardInterfaceSuffix)) {
                return QStringLiteral("/dev/input/") + node;
            }
        }
        std::this_thread::sleep_for(kPollPeriod);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool RunEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPollPeriod.count());
        std::this_thread::sleep_for(kPollPeriod);
    }
    return true;
}

int main(int argc, char** argv) {
    const std::optional<QString> keyboard = KeypadKeyboardNode(kKeyboardWait);
    if (!keyboard) {
        std::fputs("vm_tests: the keypad's keyboard did not appear as an input device\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_GENERIC_PLUGINS", ("evdevkeyboard:" + *keyboard).toUtf8());
    return RunTestProgram(argc, argv);
}
