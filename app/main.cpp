/*
 * Runs the window program. Help and version are answered and bad arguments rejected before the
 * application opens. The working directory is then entered, the program started and the keypad
 * window run until it ends. Any start-up failure gives kStartupFailedExitStatus.
 */
#include "app/Program.h"
#include "app/StartIn.h"
#include "keypad/TForm1.h"
#include "platform/CommandLine.h"
#include "platform/TApplication.h"

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kWindowProgramHelp)) {
        return *answered;
    }
    if (const std::optional<std::string> wrong = UnexpectedArgument(argc, argv)) {
        return UsageError(kWindowProgramHelp, *wrong);
    }
    const std::unique_ptr<TApplication> application = TApplication::Open(argc, argv);
    if (!application || !EnterWorkingDirectory(argc, argv)) {
        return kStartupFailedExitStatus;
    }
    // deviceIo is declared before program, so it is destroyed after it, as Program's constructor
    // requires.
    SystemDeviceIo deviceIo;
    Program program(HidRootsFromEnvironment(), deviceIo);
    if (!program.start()) {
        return kStartupFailedExitStatus;
    }
    application->Run(program.keypadWindow());
    return 0;
}
