#include "device/AccessNotice.h"

#include "platform/Utf8View.h"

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
