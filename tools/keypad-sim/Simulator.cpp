#include "tools/keypad-sim/Simulator.h"

#include "tools/keypad-sim/KeypadResponder.h"
#include "tools/keypad-sim/XKeyTyper.h"

#include "device/BootKeyboard.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kSignalExitBase = 128; // a command killed by signal N ends the simulator with 128 + N
constexpr std::size_t kReadChunkBytes = 4096;
constexpr std::size_t kNodeEventBufferBytes = 4096;
constexpr const char* kTemporaryDirTemplate = "padprog-keypad-XXXXXX";
constexpr std::array<const char*, 2> kTreeTopDirs = {"sys", "dev"};

// The directory the tree is built in. The tree goes with it: the whole directory when this
// object made it, else only what the tree put into it.
class TreeDirectory {
public:
    explicit TreeDirectory(const fs::path& requested) {
        if (requested.empty()) {
            std::string path = (fs::temp_directory_path() / kTemporaryDirTemplate).string();
            Require(::mkdtemp(path.data()) != nullptr, "cannot make a temporary directory");
            m_path = path;
            m_created = true;
        } else if (fs::exists(requested)) {
            m_path = fs::absolute(requested);
            if (!fs::is_directory(m_path) || !fs::is_empty(m_path)) {
                throw std::runtime_error(m_path.string() + " is not an empty directory");
            }
        } else {
            m_path = fs::absolute(requested);
            fs::create_directories(m_path);
            m_created = true;
        }
    }
    ~TreeDirectory() { remove(); }
    TreeDirectory(const TreeDirectory&) = delete;
    TreeDirectory& operator=(const TreeDirectory&) = delete;

    void remove() noexcept {
        std::error_code ignored;
        if (m_created) {
            fs::remove_all(m_path, ignored);
            return;
        }
        for (const char* top : kTreeTopDirs) {
            fs::remove_all(m_path / top, ignored);
        }
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
    bool m_created = false;
};

TreeDirectory* g_tree = nullptr; // removed when the X connection breaks and the process ends

// Starts `command` with HID_SYSROOT naming `root`, the signals unblocked again.
pid_t Spawn(const std::vector<std::string>& command, const fs::path& root) {
    Checked(::setenv("HID_SYSROOT", root.c_str(), 1), "cannot set HID_SYSROOT");
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        throw std::runtime_error("cannot run " + command[0] + ": " + std::strerror(error));
    }
    return child;
}

int ExitStatusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kSignalExitBase + WTERMSIG(waitStatus);
}

// True when DISPLAY names an X display to type on.
bool DisplayNamed() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Presses and releases the key of `usage` on the keyboard node: the report of the key held,
// then the report of all keys released, in one write. Nobody need read the node, and a FIFO
// that nobody empties fills up: a failed write is no fault.
void PressOnKeyboardNode(int fd, std::uint8_t usage) {
    const BootKeyboardReport down = BootKeyboardKeysHeld({usage});
    const BootKeyboardReport up = BootKeyboardKeysHeld({});
    std::array<std::uint8_t, 2 * kBootKeyboardReportBytes> both;
    std::copy(down.begin(), down.end(), both.begin());
    std::copy(up.begin(), up.end(), both.begin() + kBootKeyboardReportBytes);
    [[maybe_unused]] const ssize_t written = ::write(fd, both.data(), both.size());
}

// The simulator's own handles on the keypad's nodes while it is plugged in.
struct PluggedKeypad {
    UniqueFd reports;    // the programming node, read for the reports
    UniqueFd keepOpen;   // ... and held open for writing
    UniqueFd keyboard;   // the keyboard node, read and written
    UniqueFd nodeEvents; // inotify: a program opening and closing the programming node
};

// Builds the keypad's nodes in the tree at `root` and opens them.
PluggedKeypad PlugIn(const fs::path& root, std::uint16_t usbVersion) {
    const SimulatedKeypadTree tree = BuildSimulatedKeypadTree(root, usbVersion);
    PluggedKeypad keypad;
    // The reading end first: a program can open the node for writing only while it is read.
    // Our own writing end keeps the FIFO from reporting end-of-file whenever the program
    // closes its handles.
    keypad.reports.reset(
        Checked(::open(tree.programmingNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                "cannot read " + tree.programmingNode));
    keypad.keepOpen.reset(
        Checked(::open(tree.programmingNode.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC),
                "cannot hold " + tree.programmingNode + " open"));
    // Read and written by the simulator itself too, so that opening it never waits for a
    // writer and a program reading it never sees its end while the keypad is plugged in.
    keypad.keyboard.reset(
        Checked(::open(tree.keyboardNode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC),
                "cannot open " + tree.keyboardNode));
    keypad.nodeEvents.reset(
        Checked(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC), "cannot watch the node"));
    Checked(::inotify_add_watch(keypad.nodeEvents.get(), tree.programmingNode.c_str(),
                                IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE),
            "cannot watch " + tree.programmingNode);
    return keypad;
}

// Reads and drops whatever arrived on `fd`.
void Drain(int fd) {
    std::array<std::uint8_t, kReadChunkBytes> chunk;
    while (::read(fd, chunk.data(), chunk.size()) > 0) {
    }
}

class Simulator {
public:
    explicit Simulator(const SimulatorOptions& options)
        : m_options(options), m_tree(options.dir), m_events(options.eventsFile, SimClock::now()),
          m_responder(options.ackPolicy, options.ackDelay, m_events) {
        if (options.ackPolicy != AckPolicy::None && DisplayNamed()) {
            m_typer.emplace();
        }
        g_tree = &m_tree;
        XKeyTyper::onConnectionLost([] {
            if (g_tree != nullptr) {
                g_tree->remove();
            }
        });
    }
    ~Simulator() {
        if (m_child > 0) {
            ::kill(m_child, SIGTERM);
            ::waitpid(m_child, nullptr, 0);
        }
        g_tree = nullptr;
    }

    int run() {
        if (m_options.unplugged) {
            // The folders the keypad's nodes appear in, without the nodes.
            BuildSimulatedKeypadTree(m_tree.path(), m_options.usbVersion);
            RemoveSimulatedKeypad(m_tree.path());
        } else {
            m_plugged = PlugIn(m_tree.path(), m_options.usbVersion);
        }
        const sigset_t handled = HandledSignals();
        const UniqueFd signalFd(
            Checked(::signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC), "cannot take signals"));

        Say("HID_SYSROOT=" + m_tree.path().string());
        const fs::path dev = HidRootsUnder(m_tree.path().string()).devDir;
        Say(std::string(m_plugged ? "keypad ready" : "keypad unplugged") + ": programming node " +
            (dev / "hidraw1").string() + ", keyboard node " + (dev / "hidraw0").string() +
            "; kill -USR1 " + std::to_string(::getpid()) + " unplugs it, kill -USR2 plugs it in");
        if (m_options.ackPolicy != AckPolicy::None && !m_typer) {
            Say("no X display (DISPLAY is not set): acknowledgements go to the keyboard node only");
        }
        m_events.add("ready", m_tree.path().string());
        if (!m_options.command.empty()) {
            m_child = Spawn(m_options.command, m_tree.path());
        }

        while (!m_exitStatus) {
            std::vector<pollfd> watched{{signalFd.get(), POLLIN, 0}};
            if (m_plugged) {
                watched.push_back({m_plugged->reports.get(), POLLIN, 0});
                watched.push_back({m_plugged->nodeEvents.get(), POLLIN, 0});
            }
            for (const UniqueFd& stale : m_unpluggedReports) {
                watched.push_back({stale.get(), POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), m_responder.msUntilNextAck()) < 0 &&
                errno != EINTR) {
                throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
            }
            for (const UniqueFd& stale : m_unpluggedReports) {
                Drain(stale.get());
            }
            if (m_plugged) {
                readReports(m_plugged->reports.get());
                readNodeEvents(m_plugged->nodeEvents.get());
                typeDueAcknowledgements();
            } else {
                m_responder.takeDueAcks(); // an unplugged keypad types nothing
            }
            readSignals(signalFd.get());
        }
        m_responder.sayStoredMacros();
        return *m_exitStatus;
    }

private:
    void readReports(int fd) {
        std::array<std::uint8_t, kReadChunkBytes> chunk;
        ssize_t count;
        while ((count = ::read(fd, chunk.data(), chunk.size())) > 0) {
            m_pending.insert(m_pending.end(), chunk.begin(), chunk.begin() + count);
        }
        while (m_pending.size() >= kKeypadReportBytes) {
            KeypadReport report;
            std::copy_n(m_pending.begin(), kKeypadReportBytes, report.begin());
            m_pending.erase(m_pending.begin(), m_pending.begin() + kKeypadReportBytes);
            handleReport(report);
        }
    }

    void handleReport(const KeypadReport& report) {
        m_events.add("report", HexBytes(report));
        m_responder.receive(report);
    }

    void typeDueAcknowledgements() {
        for (const AckKey key : m_responder.takeDueAcks()) {
            const bool isA = key == AckKey::A;
            if (m_typer) {
                m_typer->typeLetter(isA ? 'a' : 'b');
            }
            // Recorded before a reader of the keyboard node can act on it.
            m_responder.typed(key);
            PressOnKeyboardNode(m_plugged->keyboard.get(), isA ? kUsageKeyA : kUsageKeyB);
        }
    }

    void readNodeEvents(int fd) {
        alignas(inotify_event) std::array<char, kNodeEventBufferBytes> buffer;
        ssize_t count;
        while ((count = ::read(fd, buffer.data(), buffer.size())) > 0) {
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Opens (and closes) in quick succession may come as one event.
                if (event->mask & IN_OPEN) {
                    m_events.add("opened");
                    Say("keypad opened by a program");
                } else if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                    m_events.add("closed");
                    Say("keypad closed by a program");
                }
            }
        }
    }

    void readSignals(int fd) {
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGUSR1) {
                unplug();
                continue;
            }
            if (info.ssi_signo == SIGUSR2) {
                plugIn();
                continue;
            }
            if (info.ssi_signo == SIGCHLD) {
                int status = 0;
                if (m_child > 0 && ::waitpid(m_child, &status, WNOHANG) == m_child) {
                    m_child = 0;
                    m_exitStatus = ExitStatusOf(status);
                }
                continue;
            }
            // Asked to stop: the command goes first.
            m_exitStatus = 0;
            if (m_child > 0) {
                int status = 0;
                ::kill(m_child, SIGTERM);
                ::waitpid(m_child, &status, 0);
                m_exitStatus = ExitStatusOf(status);
                m_child = 0;
            }
        }
    }

    void unplug() {
        if (!m_plugged) {
            return;
        }
        // A program may still hold the programming node: its reports go into our reading end,
        // kept open and emptied, rather than breaking its pipe (SIGPIPE).
        m_unpluggedReports.push_back(std::move(m_plugged->reports));
        m_plugged.reset();
        RemoveSimulatedKeypad(m_tree.path());
        m_pending.clear();
        m_events.add("unplugged");
        Say("keypad unplugged");
    }

    void plugIn() {
        if (m_plugged) {
            return;
        }
        m_plugged = PlugIn(m_tree.path(), m_options.usbVersion);
        m_events.add("plugged");
        Say("keypad plugged in");
    }

    const SimulatorOptions& m_options;
    TreeDirectory m_tree;
    EventLog m_events;
    KeypadResponder m_responder;
    std::optional<XKeyTyper> m_typer;         // none without an X display
    std::optional<PluggedKeypad> m_plugged;   // none while unplugged
    std::vector<UniqueFd> m_unpluggedReports; // programming nodes of earlier plugs
    std::vector<std::uint8_t> m_pending;      // bytes of an incomplete report
    pid_t m_child = 0;
    std::optional<int> m_exitStatus;
};

} // namespace

int RunSimulator(const SimulatorOptions& options) {
    return RunWithSignalsBlocked([&] { return Simulator(options).run(); });
}
