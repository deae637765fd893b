#include "device/AccessNotice.h"

#include "platform/Utf8View.h"

#include <cstring>

namespace {
const QString kTryAgain = QStringLiteral(
    "The key's files are saved; press Program again to send it. If that fails too, unplug and "
    "replug the keypad, or run \"padprog-cli doctor\".");
} // namespace

QString AccessProblemMessage(const RefusedNode& node) {
    const QString access = node.access == NodeAccess::ReadWrite
                               ? QStringLiteral("may not open it for reading and writing, so it "
                                                "cannot send the keypad its macros")
                               : QStringLiteral("may not open it");
    return QStringLiteral(
               "The keypad is at %1, but padprog %2: permission denied.\n\n"
               "The udev rule %3 gives the user at the screen access to the keypad. If it is "
               "not installed, save this line as /etc/udev/rules.d/%3:\n\n%4\n\n"
               "Then make udev apply it with\n\n%5\n\nand unplug and replug the keypad.")
        .arg(fromUtf8View(node.devicePath), access, fromUtf8View(kUdevRuleFile),
             fromUtf8View(kUdevRuleLine), fromUtf8View(kUdevReloadCommand));
}

QString WriteProblemMessage(const std::string& devicePath, int error, bool openFailed) {
    if (openFailed && OpenFailureOf(error) == OpenFailure::Permission) {
        return AccessProblemMessage({devicePath, NodeAccess::ReadWrite});
    }
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    const QString node = fromUtf8View(devicePath);
    return (openFailed ? QStringLiteral("The keypad is at %1, but padprog could not open it for "
                                        "reading and writing: %2. The macro was not sent.")
                       : QStringLiteral("padprog could not send the macro to the keypad at %1: "
                                        "%2."))
               .arg(node, reason) +
           u' ' + kTryAgain;
}

QString ShortWriteMessage(const std::string& devicePath, std::int64_t written,
                          std::size_t reportBytes) {
    return QStringLiteral("padprog could not send the macro to the keypad at %1: only %2 of the "
                          "report's %3 bytes were written. ")
               .arg(fromUtf8View(devicePath))
               .arg(written)
               .arg(reportBytes) +
           kTryAgain;
}
