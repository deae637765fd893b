/*
 * Turns a keypad problem, or a transfer that timed out, into the text the user is shown.
 * KeypadProblemMessage picks one wording per problem kind and fills in the device node and the
 * system's error text. Open, write and short-write failures end with the shared retry advice in
 * kTryAgain. A refusal goes instead to RefusalMessage, which explains how to install and apply the
 * udev rule that grants access.
 */
#include "keypad/KeypadProblemText.h"

#include "platform/Utf8View.h"

#include <cstring>

namespace {

const QString kTryAgain = QStringLiteral(
    "The key's files are saved; press Program again to send it. If that fails too, unplug and "
    "replug the keypad, or run \"padprog-cli doctor\".");

// Only a refused read-write open gets the sentence about sending macros; any other NodeAccess
// value gets the shorter "may not open it".
QString RefusalMessage(const QString& node, NodeAccess refused) {
    const QString access = refused == NodeAccess::ReadWrite
                               ? QStringLiteral("may not open it for reading and writing, so it "
                                                "cannot send the keypad its macros")
                               : QStringLiteral("may not open it");
    return QStringLiteral(
               "The keypad is at %1, but padprog %2: permission denied.\n\n"
               "The udev rule %3 gives the user at the screen access to the keypad. If it is "
               "not installed, save this line as /etc/udev/rules.d/%3:\n\n%4\n\n"
               "Then make udev apply it with\n\n%5\n\nand unplug and replug the keypad.")
        .arg(node, access, fromUtf8View(kUdevRuleFile), fromUtf8View(kUdevRuleLine),
             fromUtf8View(kUdevReloadCommand));
}

} // namespace

QString KeypadProblemMessage(const KeypadProblem& problem) {
    const QString node = fromUtf8View(problem.devicePath);
    // strerror's text is in the locale's encoding, hence fromLocal8Bit. It is built for every
    // kind, but only OpenFailed and WriteFailed put it in the message.
    const QString reason = QString::fromLocal8Bit(std::strerror(problem.error));
    switch (problem.kind) {
    case KeypadProblemKind::Refused:
        return RefusalMessage(node, problem.access);
    case KeypadProblemKind::OpenFailed:
        return QStringLiteral("The keypad is at %1, but padprog could not open it for reading "
                              "and writing: %2. The macro was not sent. ")
                   .arg(node, reason) +
               kTryAgain;
    case KeypadProblemKind::WriteFailed:
        return QStringLiteral("padprog could not send the macro to the keypad at %1: %2. ")
                   .arg(node, reason) +
               kTryAgain;
    case KeypadProblemKind::ShortWrite:
        // The byte counts are numbers, so they go through separate arg calls after the node is
        // filled in as %1.
        return QStringLiteral("padprog could not send the macro to the keypad at %1: only %2 of "
                              "the report's %3 bytes were written. ")
                   .arg(node)
                   .arg(problem.written)
                   .arg(problem.reportBytes) +
               kTryAgain;
    }
    // Reached only for a kind outside the four cases above, each of which returns; the caller then
    // gets an empty message.
    return {};
}

// The slot is the one whose files were saved; it fills every %1 in the message.
QString NothingSentMessage(std::uint8_t slot) {
    return QStringLiteral(
               "The macro of key slot %1 is saved, but it is not on the keypad yet: nothing was "
               "sent to the keypad.\n\n"
               "The keypad answers each part of a macro by typing into padprog's keypad window, "
               "so padprog sends nothing until that window has the keyboard, and the desktop did "
               "not give it the keyboard in time.\n\n"
               "Click the keypad window, click the key and press Program again.")
        .arg(slot);
}
