#include "app/Program.h"
#include "keypad/TForm1.h"
#include "platform/CommandLine.h"
#include "platform/TApplication.h"

#include <string>

namespace {

constexpr ProgramHelp kHelp{
    "padprog", "[--help | --version]",
    "Shows padprog's keypad window in the current directory, which must hold the slot files\n"
    "(log/KeyCode<slot>.txt, log/KeyNum<slot>.txt, log/LineBuf<slot>.txt) and the key\n"
    "pictures (BMP/). It takes no other arguments. The padprog command users start prepares\n"
    "such a directory and runs this program in it.\n"
    "\n"
    "Environment:\n"
    "  HID_SYSROOT   search for the keypad below this directory instead of /\n"};

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kHelp)) {
        return *answered;
    }
    if (argc > 1) {
        return UsageError(kHelp, std::string("takes no arguments, not ") + argv[1]);
    }
    const std::unique_ptr<TApplication> application = TApplication::Open(argc, argv);
    if (!application) {
        return kStartupFailedExitStatus;
    }
    SystemDeviceIo deviceIo;
    Program program(HidRootsFromEnvironment(), deviceIo);
    if (!program.start()) {
        return kStartupFailedExitStatus;
    }
    application->Run(program.keypadWindow());
    return 0;
}
