// padprog-keypad-sim: a simulated keypad for trying and testing padprog without the hardware.
// It builds a device tree shaped like the keypad's (for HID_SYSROOT), reads the output reports
// padprog writes, checks and stores the records they carry, prints them readably, and answers
// each report by pressing A or B on its keyboard node and typing it on the X display, as the
// keypad does.

#include "platform/CommandLine.h"
#include "tools/keypad-sim/GadgetSimulator.h"
#include "tools/keypad-sim/Simulator.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {

constexpr unsigned kMaxUsbVersion = 0xFFFF;
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;

constexpr ProgramHelp kHelp{
    "padprog-keypad-sim", "[options] [-- command [argument...]] | --gadget [--udc UDC] [options]",
    "Plays the keypad for padprog: builds a device tree for HID_SYSROOT, checks and stores the\n"
    "records padprog writes and acknowledges each report by pressing A or B on the tree's\n"
    "keyboard node (where padprog-cli reads them) and, with DISPLAY set, typing it there.\n"
    "  --dir DIR          build the device tree in DIR (missing or empty; default: a new\n"
    "                     temporary directory); the first output line is HID_SYSROOT=<dir>\n"
    "  --no-ack           never acknowledge a report\n"
    "  --ack-first-only   acknowledge the first report of a record only\n"
    "  --ack-delay MS     acknowledge MS milliseconds after the report (default 0)\n"
    "  --device-version 0xNNNN\n"
    "                     USB device version (default 0x0101; another one is not the keypad)\n"
    "  --events FILE      write a machine-readable line for every event to FILE\n"
    "  --unplugged        start with the keypad unplugged (the tree without its nodes)\n"
    "  --help, --version  show this help, or the version, and end\n"
    "  command            run it with HID_SYSROOT set to the tree; end when it ends\n"
    "  --gadget           be a real USB keypad instead: a configfs USB gadget on a device\n"
    "                     controller (as root; dummy_hcd gives a virtual one), read through\n"
    "                     /dev/hidgN, typing A and B through the gadget's own keyboard\n"
    "  --udc UDC          the controller for --gadget (default: the first in /sys/class/udc)\n"
    "SIGUSR1 unplugs the keypad (its nodes leave the tree; with --gadget it is unbound from\n"
    "the controller) and SIGUSR2 plugs it back in. The tree is removed when the simulator\n"
    "ends (SIGINT, SIGTERM, SIGHUP or the command's end).\n"};

std::optional<unsigned> ParseNumber(std::string_view text, int base) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// --dir, --unplugged and a command belong to the device tree, --udc to the gadget.
bool Consistent(const SimulatorOptions& options) {
    return options.gadget ? options.dir.empty() && options.command.empty() && !options.unplugged
                          : options.udc.empty();
}

std::optional<SimulatorOptions> ParseOptions(int argc, char** argv) {
    SimulatorOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            return !options.command.empty() && Consistent(options) ? std::optional(options)
                                                                   : std::nullopt;
        }
        if (option == "--no-ack") {
            options.ackPolicy = AckPolicy::None;
            continue;
        }
        if (option == "--gadget") {
            options.gadget = true;
            continue;
        }
        if (option == "--unplugged") {
            options.unplugged = true;
            continue;
        }
        if (option == "--ack-first-only") {
            options.ackPolicy = AckPolicy::FirstOnly;
            continue;
        }
        if (i + 1 == argc) {
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        if (option == "--dir") {
            options.dir = value;
        } else if (option == "--udc") {
            options.udc = value;
        } else if (option == "--events") {
            options.eventsFile = value;
        } else if (option == "--ack-delay") {
            const std::optional<unsigned> ms = ParseNumber(value, kDecimalBase);
            if (!ms) {
                return std::nullopt;
            }
            options.ackDelay = std::chrono::milliseconds(*ms);
        } else if (option == "--device-version") {
            const bool hex = value.starts_with("0x") || value.starts_with("0X");
            const std::optional<unsigned> version =
                hex ? ParseNumber(value.substr(2), kHexBase) : std::nullopt;
            if (!version || *version > kMaxUsbVersion) {
                return std::nullopt;
            }
            options.usbVersion = static_cast<std::uint16_t>(*version);
        } else {
            return std::nullopt;
        }
    }
    return Consistent(options) ? std::optional(options) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, kHelp)) {
        return *answered;
    }
    const std::optional<SimulatorOptions> options = ParseOptions(argc, argv);
    if (!options) {
        return UsageError(kHelp, "unknown option, missing value or command");
    }
    return options->gadget ? RunGadgetKeypad(*options) : RunSimulator(*options);
}
