#include "device/HotplugWatcher.h"

#include "device/linux/HotplugSources.h"
#include "platform/linux/TDescriptorWatch.h"
#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <libudev.h>
#include <map>
#include <poll.h>
#include <string_view>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr std::string_view kHidrawPrefix = "hidraw";
constexpr const char* kHidrawSubsystem = "hidraw";
constexpr const char* kProcessedEvents = "udev"; // udev's own events, not the kernel's
constexpr std::size_t kInotifyBufferBytes = 4096;

// inotify's view of a device folder: a node created or moved in appeared, one deleted or moved
// out went, a change of its mode, owner or access list changed it.
constexpr std::uint32_t kAppeared = IN_CREATE | IN_MOVED_TO;
constexpr std::uint32_t kGone = IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t kChanged = IN_ATTRIB;
// The kernel dropped events: the queue was full.
constexpr std::uint32_t kLost = IN_Q_OVERFLOW;

struct UdevAction {
    std::string_view action;
    HotplugEvent::Kind kind;
};

constexpr std::array kUdevActions{
    UdevAction{"add", HotplugEvent::Kind::Added},
    UdevAction{"change", HotplugEvent::Kind::Changed},
    UdevAction{"remove", HotplugEvent::Kind::Removed},
};

bool IsHidrawNode(std::string_view name) {
    return name.starts_with(kHidrawPrefix);
}

bool IsSystemRoots(const HidRoots& roots) {
    const HidRoots system = HidRootsUnder("");
    return roots.sysDir == system.sysDir && roots.devDir == system.devDir;
}

// errno's text, for a call that sets errno.
std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The text of a libudev call's result, a negative error number: libudev returns it and leaves
// errno as it was.
std::string LibudevError(const std::string& what, int result) {
    return what + ": " + std::strerror(-result);
}

// The hidraw nodes of a device folder by name, each with its inode, which tells a node made
// anew under an old name.
using NodeInodes = std::map<std::string, ino_t>;

std::optional<ino_t> InodeOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return status.st_ino;
}

NodeInodes ListHidrawNodes(const std::string& devDir) {
    NodeInodes nodes;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(devDir, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (const std::optional<ino_t> inode =
                IsHidrawNode(name) ? InodeOf(entry->path()) : std::nullopt) {
            nodes.emplace(name, *inode);
        }
    }
    return nodes;
}

class InotifyWatcher final : public DescriptorHotplugWatcher {
public:
    // `fd` watches `devDir` already, so that the listing of its nodes misses none. `note`
    // says why the events are inotify's, for people; empty for a prepared tree's folder.
    InotifyWatcher(UniqueFd fd, std::string devDir, std::string note)
        : m_fd(std::move(fd)), m_devDir(std::move(devDir)), m_note(std::move(note)),
          m_nodes(ListHidrawNodes(m_devDir)) {}

    int descriptor() const override { return m_fd.get(); }

    std::vector<HotplugEvent> takeEvents() override {
        std::vector<HotplugEvent> events;
        bool lost = false;
        alignas(inotify_event) std::array<char, kInotifyBufferBytes> buffer;
        ssize_t count;
        while ((count = ::read(m_fd.get(), buffer.data(), buffer.size())) > 0) {
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                lost = lost || (event->mask & kLost) != 0;
                const std::string name = event->len > 0 ? event->name : "";
                if (!IsHidrawNode(name)) {
                    continue;
                }
                if (event->mask & kAppeared) {
                    events.push_back({HotplugEvent::Kind::Added, name});
                    note(name);
                } else if (event->mask & kGone) {
                    events.push_back({HotplugEvent::Kind::Removed, name});
                    m_nodes.erase(name);
                } else if (event->mask & kChanged) {
                    events.push_back({HotplugEvent::Kind::Changed, name});
                }
            }
        }
        if (lost) {
            rescan(events);
        }
        return events;
    }

    HotplugSource source() const override { return HotplugSource::Inotify; }
    std::string description() const override {
        return "inotify on " + m_devDir + (m_note.empty() ? "" : " (" + m_note + ")");
    }

private:
    void note(const std::string& name) {
        if (const std::optional<ino_t> inode = InodeOf(std::filesystem::path(m_devDir) / name)) {
            m_nodes[name] = *inode;
        } // else gone already: its removal follows
    }

    // After events were lost, the folder's nodes as they are now against those the events
    // told of: a node that went, or was made anew, is removed; one that is new, or made anew,
    // is added; every other node is changed, as its access may have changed unseen.
    void rescan(std::vector<HotplugEvent>& events) {
        NodeInodes now = ListHidrawNodes(m_devDir);
        for (const auto& [name, inode] : m_nodes) {
            const auto found = now.find(name);
            if (found == now.end() || found->second != inode) {
                events.push_back({HotplugEvent::Kind::Removed, name});
            }
        }
        for (const auto& [name, inode] : now) {
            const auto known = m_nodes.find(name);
            const bool same = known != m_nodes.end() && known->second == inode;
            events.push_back(
                {same ? HotplugEvent::Kind::Changed : HotplugEvent::Kind::Added, name});
        }
        m_nodes = std::move(now);
    }

    UniqueFd m_fd;
    std::string m_devDir;
    std::string m_note;
    NodeInodes m_nodes; // the hidraw nodes the events have told of
};

struct UdevUnref {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
    void operator()(udev_enumerate* enumeration) const { udev_enumerate_unref(enumeration); }
};

// The hidraw nodes with an entry in udev's database now; nullopt when udev's database cannot
// be read.
std::optional<UdevFinishedNodes> HidrawNodesInUdevDatabase(udev* context) {
    const std::unique_ptr<udev_enumerate, UdevUnref> enumeration(udev_enumerate_new(context));
    if (!enumeration ||
        udev_enumerate_add_match_subsystem(enumeration.get(), kHidrawSubsystem) < 0 ||
        udev_enumerate_add_match_is_initialized(enumeration.get()) < 0 ||
        udev_enumerate_scan_devices(enumeration.get()) < 0) {
        return std::nullopt;
    }
    std::set<std::string> devpaths;
    const std::string sysRoot = HidRootsUnder("").sysDir;
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
        // The device's path in sysfs: the sysfs root followed by its devpath.
        const std::string_view path = udev_list_entry_get_name(entry);
        if (path.starts_with(sysRoot)) {
            devpaths.emplace(path.substr(sysRoot.size()));
        }
    }
    return UdevFinishedNodes(std::move(devpaths));
}

// The monitor's socket belongs to the monitor, which closes it.
class UdevWatcher final : public DescriptorHotplugWatcher {
public:
    // The monitor receives already, so that no node udev finishes with after the look into
    // its database goes unnoticed.
    UdevWatcher(std::unique_ptr<udev, UdevUnref> context,
                std::unique_ptr<udev_monitor, UdevUnref> monitor)
        : m_context(std::move(context)), m_monitor(std::move(monitor)),
          m_finishedAtStart(HidrawNodesInUdevDatabase(m_context.get())) {}

    int descriptor() const override { return udev_monitor_get_fd(m_monitor.get()); }

    std::vector<HotplugEvent> takeEvents() override {
        std::vector<HotplugEvent> events;
        while (const std::unique_ptr<udev_device, UdevUnref> device{
            udev_monitor_receive_device(m_monitor.get())}) {
            const char* action = udev_device_get_action(device.get());
            const char* name = udev_device_get_sysname(device.get());
            const char* devpath = udev_device_get_devpath(device.get());
            if (action == nullptr || name == nullptr || devpath == nullptr || !IsHidrawNode(name)) {
                continue;
            }
            for (const UdevAction& row : kUdevActions) {
                if (row.action == action) {
                    events.push_back({row.kind, name, devpath});
                }
            }
        }
        return events;
    }

    std::optional<UdevFinishedNodes> udevFinishedAtStart() const override {
        return m_finishedAtStart;
    }

    HotplugSource source() const override { return HotplugSource::Udev; }
    std::string description() const override { return "udev's monitor"; }

private:
    std::unique_ptr<udev, UdevUnref> m_context;
    std::unique_ptr<udev_monitor, UdevUnref> m_monitor;
    std::optional<UdevFinishedNodes> m_finishedAtStart;
};

// udev's monitor while it is checked against the device folder (CheckedAgainstDevFolder), and
// what takes its place: the device folder's watch once the monitor was found deaf, udev's
// monitor alone once it was heard.
class CheckedUdevWatcher final : public DescriptorHotplugWatcher {
public:
    // `descriptors` is readable when one of the monitor's, the folder's or `timer`'s is.
    CheckedUdevWatcher(std::unique_ptr<DescriptorHotplugWatcher> udev,
                       std::unique_ptr<DescriptorHotplugWatcher> devFolder, UniqueFd descriptors,
                       UniqueFd timer, SteadyNow now)
        : m_udev(std::move(udev)), m_devFolder(std::move(devFolder)),
          m_descriptors(std::move(descriptors)), m_timer(std::move(timer)), m_now(std::move(now)) {}

    int descriptor() const override { return m_descriptors.get(); }

    std::vector<HotplugEvent> takeEvents() override {
        if (!m_udev) {
            return m_devFolder->takeEvents();
        }
        if (!m_devFolder) {
            return m_udev->takeEvents();
        }
        std::uint64_t expirations = 0;
        [[maybe_unused]] const ssize_t cleared =
            ::read(m_timer.get(), &expirations, sizeof expirations);
        // The folder's first: a node appears there before udev's event of it is sent.
        for (const HotplugEvent& event : m_devFolder->takeEvents()) {
            if (event.kind == HotplugEvent::Kind::Added) {
                m_unheard.try_emplace(event.node, m_now());
            } else if (event.kind == HotplugEvent::Kind::Removed) {
                m_unheard.erase(event.node);
            }
        }
        std::vector<HotplugEvent> events = m_udev->takeEvents();
        if (!events.empty()) {
            // udev's events reach this program: the check is over.
            stopWatching(m_devFolder);
            m_timer.reset();
            m_unheard.clear();
            return events;
        }
        if (m_unheard.empty()) {
            return events;
        }
        const auto oldest =
            std::min_element(m_unheard.begin(), m_unheard.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        const std::chrono::steady_clock::duration waited = m_now() - oldest->second;
        if (waited < kUdevSilenceLimit) {
            wakeAfter(kUdevSilenceLimit - waited);
            return events;
        }
        m_deafness = "udev's monitor told nothing of " + oldest->first + " within " +
                     std::to_string(kUdevSilenceLimit.count()) + " s";
        stopWatching(m_udev);
        m_timer.reset();
        // The nodes udev did not tell of, as the folder's watch tells of a node.
        for (const auto& unheard : m_unheard) {
            events.push_back({HotplugEvent::Kind::Added, unheard.first});
        }
        m_unheard.clear();
        return events;
    }

    std::optional<UdevFinishedNodes> udevFinishedAtStart() const override {
        return m_udev ? m_udev->udevFinishedAtStart() : std::nullopt;
    }
    HotplugSource source() const override {
        return m_udev ? HotplugSource::Udev : HotplugSource::Inotify;
    }
    std::string description() const override {
        return m_udev ? m_udev->description()
                      : m_devFolder->description() + " (" + m_deafness + ")";
    }

private:
    void stopWatching(std::unique_ptr<DescriptorHotplugWatcher>& watcher) {
        ::epoll_ctl(m_descriptors.get(), EPOLL_CTL_DEL, watcher->descriptor(), nullptr);
        watcher.reset();
    }

    void wakeAfter(std::chrono::steady_clock::duration delay) {
        const auto seconds = std::chrono::floor<std::chrono::seconds>(delay);
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(delay - seconds);
        itimerspec wake{};
        wake.it_value.tv_sec = seconds.count();
        // At least a nanosecond: zero would disarm the timer.
        wake.it_value.tv_nsec = std::max<long>(nanoseconds.count(), 1);
        ::timerfd_settime(m_timer.get(), 0, &wake, nullptr);
    }

    std::unique_ptr<DescriptorHotplugWatcher> m_udev;      // none once found deaf
    std::unique_ptr<DescriptorHotplugWatcher> m_devFolder; // none once udev was heard
    UniqueFd m_descriptors;                                // an epoll instance
    UniqueFd m_timer; // wakes the owner when a node waited too long
    SteadyNow m_now;
    std::map<std::string, std::chrono::steady_clock::time_point> m_unheard; // appeared when
    std::string m_deafness;
};

bool WatchDescriptor(const UniqueFd& descriptors, int fd) {
    epoll_event readable{};
    readable.events = EPOLLIN;
    readable.data.fd = fd;
    return ::epoll_ctl(descriptors.get(), EPOLL_CTL_ADD, fd, &readable) == 0;
}

std::unique_ptr<DescriptorHotplugWatcher> OpenUdevWatcher(std::string& whyNone) {
    std::unique_ptr<udev, UdevUnref> context(udev_new());
    if (!context) {
        whyNone = SystemError("cannot use libudev");
        return nullptr;
    }
    std::unique_ptr<udev_monitor, UdevUnref> monitor(
        udev_monitor_new_from_netlink(context.get(), kProcessedEvents));
    if (!monitor) {
        whyNone = SystemError("cannot listen to udev's events");
        return nullptr;
    }
    int result =
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), kHidrawSubsystem, nullptr);
    if (result >= 0) {
        result = udev_monitor_enable_receiving(monitor.get());
    }
    if (result < 0) {
        whyNone = LibudevError("cannot listen to udev's events", result);
        return nullptr;
    }
    return std::make_unique<UdevWatcher>(std::move(context), std::move(monitor));
}

std::unique_ptr<DescriptorHotplugWatcher>
OpenInotifyWatcher(const std::string& devDir, const std::string& note, std::string& whyNone) {
    UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) {
        whyNone = SystemError("cannot use inotify");
        return nullptr;
    }
    if (::inotify_add_watch(fd.get(), devDir.c_str(), kAppeared | kGone | kChanged) < 0) {
        whyNone = SystemError("cannot watch " + devDir);
        return nullptr;
    }
    return std::make_unique<InotifyWatcher>(std::move(fd), devDir, note);
}

// The event loop's watch of a descriptor.
class DescriptorWatch final : public HotplugWatch {
public:
    DescriptorWatch(int fd, std::function<void()> onEvents) {
        m_watch.OnReadable = [onEvents = std::move(onEvents)](TObject*) { onEvents(); };
        m_watch.SetDescriptor(fd);
    }

private:
    TDescriptorWatch m_watch;
};

} // namespace

std::unique_ptr<HotplugWatch>
DescriptorHotplugWatcher::watchFromEventLoop(std::function<void()> onEvents) {
    return std::make_unique<DescriptorWatch>(descriptor(), std::move(onEvents));
}

std::vector<HotplugEvent>
DescriptorHotplugWatcher::waitForEvents(std::chrono::milliseconds timeout) {
    pollfd watched{descriptor(), POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) {
        return {};
    }
    return takeEvents();
}

std::unique_ptr<DescriptorHotplugWatcher>
CheckedAgainstDevFolder(std::unique_ptr<DescriptorHotplugWatcher> udev,
                        std::unique_ptr<DescriptorHotplugWatcher> devFolder, SteadyNow now) {
    UniqueFd descriptors(::epoll_create1(EPOLL_CLOEXEC));
    UniqueFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!descriptors || !timer || !WatchDescriptor(descriptors, udev->descriptor()) ||
        !WatchDescriptor(descriptors, devFolder->descriptor()) ||
        !WatchDescriptor(descriptors, timer.get())) {
        return udev;
    }
    return std::make_unique<CheckedUdevWatcher>(std::move(udev), std::move(devFolder),
                                                std::move(descriptors), std::move(timer),
                                                std::move(now));
}

std::unique_ptr<DescriptorHotplugWatcher>
OpenHotplugWatcher(const HidRoots& roots, const std::string& udevControl, std::string* whyNone) {
    std::string udevProblem;
    std::string note;
    if (IsSystemRoots(roots)) {
        if (::access(udevControl.c_str(), F_OK) != 0) {
            // Without a udev daemon its monitor stays silent; the kernel's nodes show in /dev.
            note = "no udev daemon runs";
        } else if (std::unique_ptr<DescriptorHotplugWatcher> udev = OpenUdevWatcher(udevProblem)) {
            std::string unused;
            std::unique_ptr<DescriptorHotplugWatcher> devFolder =
                OpenInotifyWatcher(roots.devDir, {}, unused);
            return devFolder ? CheckedAgainstDevFolder(std::move(udev), std::move(devFolder))
                             : std::move(udev);
        } else {
            note = "udev's monitor failed: " + udevProblem;
        }
    }
    std::string inotifyProblem;
    std::unique_ptr<DescriptorHotplugWatcher> watcher =
        OpenInotifyWatcher(roots.devDir, note, inotifyProblem);
    if (!watcher && whyNone != nullptr) {
        *whyNone = udevProblem.empty() ? inotifyProblem : udevProblem + "; " + inotifyProblem;
    }
    return watcher;
}

std::unique_ptr<HotplugWatcher> OpenHotplugWatcher(const HidRoots& roots, std::string* whyNone) {
    return OpenHotplugWatcher(roots, kUdevControlSocket, whyNone);
}
