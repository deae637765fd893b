#include "device/HotplugWatcher.h"

#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <libudev.h>
#include <poll.h>
#include <string_view>
#include <sys/inotify.h>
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

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

class InotifyWatcher final : public HotplugWatcher {
public:
    InotifyWatcher(UniqueFd fd, std::string devDir) : m_fd(std::move(fd)), m_devDir(devDir) {}

    int descriptor() const override { return m_fd.get(); }

    std::vector<HotplugEvent> takeEvents() override {
        std::vector<HotplugEvent> events;
        alignas(inotify_event) std::array<char, kInotifyBufferBytes> buffer;
        ssize_t count;
        while ((count = ::read(m_fd.get(), buffer.data(), buffer.size())) > 0) {
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string_view name = event->len > 0 ? event->name : "";
                if (!IsHidrawNode(name)) {
                    continue;
                }
                if (event->mask & kAppeared) {
                    events.push_back({HotplugEvent::Kind::Added, std::string(name)});
                } else if (event->mask & kGone) {
                    events.push_back({HotplugEvent::Kind::Removed, std::string(name)});
                } else if (event->mask & kChanged) {
                    events.push_back({HotplugEvent::Kind::Changed, std::string(name)});
                }
            }
        }
        return events;
    }

    HotplugSource source() const override { return HotplugSource::Inotify; }
    std::string description() const override { return "inotify on " + m_devDir; }

private:
    UniqueFd m_fd;
    std::string m_devDir;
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
class UdevWatcher final : public HotplugWatcher {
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

std::unique_ptr<HotplugWatcher> OpenUdevWatcher(std::string& whyNone) {
    std::unique_ptr<udev, UdevUnref> context(udev_new());
    if (!context) {
        whyNone = SystemError("cannot use libudev");
        return nullptr;
    }
    std::unique_ptr<udev_monitor, UdevUnref> monitor(
        udev_monitor_new_from_netlink(context.get(), kProcessedEvents));
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), kHidrawSubsystem, nullptr) <
            0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0) {
        whyNone = SystemError("cannot listen to udev's events");
        return nullptr;
    }
    return std::make_unique<UdevWatcher>(std::move(context), std::move(monitor));
}

std::unique_ptr<HotplugWatcher> OpenInotifyWatcher(const std::string& devDir,
                                                   std::string& whyNone) {
    UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) {
        whyNone = SystemError("cannot use inotify");
        return nullptr;
    }
    if (::inotify_add_watch(fd.get(), devDir.c_str(), kAppeared | kGone | kChanged) < 0) {
        whyNone = SystemError("cannot watch " + devDir);
        return nullptr;
    }
    return std::make_unique<InotifyWatcher>(std::move(fd), devDir);
}

} // namespace

void UdevFinishedNodes::take(const HotplugEvent& event) {
    if (event.kind == HotplugEvent::Kind::Removed) {
        m_finished.erase(event.devpath);
    } else {
        m_finished.insert(event.devpath);
    }
}

bool UdevFinishedNodes::finishedWith(const std::string& devpath) const {
    return !devpath.empty() && m_finished.contains(devpath);
}

std::vector<HotplugEvent> HotplugWatcher::waitForEvents(std::chrono::milliseconds timeout) {
    pollfd watched{descriptor(), POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) {
        return {};
    }
    return takeEvents();
}

std::unique_ptr<HotplugWatcher>
OpenHotplugWatcher(const HidRoots& roots, const std::string& udevControl, std::string* whyNone) {
    std::string reason;
    std::unique_ptr<HotplugWatcher> watcher;
    if (IsSystemRoots(roots) && ::access(udevControl.c_str(), F_OK) == 0) {
        watcher = OpenUdevWatcher(reason);
    }
    if (!watcher) {
        // Without a udev daemon its monitor stays silent; the kernel's nodes show in /dev.
        watcher = OpenInotifyWatcher(roots.devDir, reason);
    }
    if (!watcher && whyNone != nullptr) {
        *whyNone = reason;
    }
    return watcher;
}
