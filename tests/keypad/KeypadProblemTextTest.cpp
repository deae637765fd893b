#include "keypad/KeypadProblemText.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

const std::string kNode = "/dev/hidraw7";

// The notice names the node, says that access is missing, and gives the fix: the rule as
// installed, the reload command and replugging.
TEST(KeypadProblemText, RefusalNamesTheNodeAndTheFix) {
    const QString message =
        KeypadProblemMessage(RefusalProblem({kNode, NodeAccess::WriteNonBlocking}));
    const QString writeMessage =
        KeypadProblemMessage(RefusalProblem({kNode, NodeAccess::ReadWrite}));
    QFile ruleFile(QStringLiteral(PADPROG_SOURCE_DIR "/packaging/") +
                   QString::fromLatin1(kUdevRuleFile.data(), kUdevRuleFile.size()));
    ASSERT_TRUE(ruleFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList ruleLines = QString::fromUtf8(ruleFile.readAll()).split('\n');
    const QString rule = QString::fromLatin1(kUdevRuleLine.data(), kUdevRuleLine.size());
    EXPECT_TRUE(ruleLines.contains(rule)) << "the rule in the message is not the installed one";
    for (const QString& text : {message, writeMessage}) {
        for (const QString& part :
             {QStringLiteral("/dev/hidraw7"), QStringLiteral("permission denied"), rule,
              QStringLiteral("udevadm control --reload-rules"), QStringLiteral("replug")}) {
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << " missing in\n"
                                             << text.toStdString();
        }
    }
    EXPECT_TRUE(writeMessage.contains("reading and writing"));
}

// A keypad that is there but took no report is named with the system's error, or the bytes it
// took, and the user is told what to do next.
TEST(KeypadProblemText, WriteProblemsNameTheNodeTheErrorAndWhatToDo) {
    struct Case {
        KeypadProblem problem;
        const char* says;
    };
    const Case cases[] = {
        {{.kind = KeypadProblemKind::WriteFailed, .devicePath = kNode, .error = ENOSPC},
         "/dev/hidraw7: No space left on device."},
        {{.kind = KeypadProblemKind::WriteFailed, .devicePath = kNode, .error = EPROTO},
         "/dev/hidraw7: Protocol error."},
        {{.kind = KeypadProblemKind::ShortWrite,
          .devicePath = kNode,
          .written = 32,
          .reportBytes = 33},
         "/dev/hidraw7: only 32 of the report's 33 bytes were written."},
        {{.kind = KeypadProblemKind::OpenFailed, .devicePath = kNode, .error = EBUSY},
         "/dev/hidraw7, but padprog could not open it for reading and writing: Device or "
         "resource busy. The macro was not sent."},
        {ReadWriteOpenProblem(kNode, EACCES),
         "reading and writing, so it cannot send the keypad its macros: permission denied"},
    };
    for (const Case& test : cases) {
        const QString message = KeypadProblemMessage(test.problem);
        EXPECT_TRUE(message.contains(QString::fromUtf8(test.says))) << message.toStdString();
        if (test.problem.kind != KeypadProblemKind::Refused) {
            EXPECT_TRUE(message.endsWith("press Program again to send it. If that fails too, "
                                         "unplug and replug the keypad, or run \"padprog-cli "
                                         "doctor\"."))
                << message.toStdString();
        }
    }
}

// A transfer that timed out before its first report names the slot and says that nothing was
// sent, so the user knows the keypad still has the old macro.
TEST(KeypadProblemText, NothingSentNamesTheSlot) {
    const QString message = NothingSentMessage(8);
    EXPECT_TRUE(message.startsWith("The macro of key slot 8 is saved, but it is not on the keypad "
                                   "yet: nothing was sent to the keypad."))
        << message.toStdString();
}

} // namespace
