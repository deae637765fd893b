#pragma once

#include "device/HidRoots.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Plug and unplug events of hidraw nodes, so that the keypad is looked for the moment it
// appears and let go of the moment it goes, instead of only at the periodic search.

// One hidraw node that appeared, changed (its access, as udev rules are applied again) or
// went away.
struct HotplugEvent {
    enum class Kind : std::uint8_t { Added, Changed, Removed };
    Kind kind = Kind::Added;
    std::string node; // the node's name, "hidraw3", which the kernel gives again to a later device
    // udev's events only: the node's device (DEVPATH, see NodeDevpath), which the kernel never
    // gives again; empty where the events are inotify's.
    std::string devpath{};

    bool operator==(const HotplugEvent&) const = default;
};

// The hidraw nodes udev has finished with, so that a refusal to open one of them is the
// rules' last word on the user's access. udev writes a node's database entry after its rules
// have set owner and mode, but before it runs their RUN commands, among them the uaccess
// builtin that gives the user at the seat access; it sends the processed event only after
// those. A node counts as finished once its processed add or change event has been taken, or
// when its database entry was there as the watch began (a node that came earlier, whose event
// is not to come); a removal makes it unknown again. Nodes are known by their devpath, not by
// their name: after a quick replug the kernel names the new node as the old one, whose removal
// may not have been taken yet. An event without a devpath is not udev's: once udev's monitor
// was found deaf, the events come from the device folder (Linux's CheckedAgainstDevFolder),
// and every node counts as finished, as without udev.
class UdevFinishedNodes {
public:
    // `atStart`: the devpaths of the nodes udev's database held as the watch began.
    explicit UdevFinishedNodes(std::set<std::string> atStart = {})
        : m_finished(std::move(atStart)) {}

    // One event of udev's monitor, in the order they came.
    void take(const HotplugEvent& event);
    // Whether udev has finished with the node whose device is `devpath` (NodeDevpath); false
    // for an empty one.
    bool finishedWith(const std::string& devpath) const;

private:
    std::set<std::string> m_finished;
    bool m_udevDeaf = false;
};

// Where a watcher's events come from; each system's sources have their rows.
enum class HotplugSource : std::uint8_t {
    Udev,    // udev's monitor: events after udev has applied its rules (access) to the node
    Inotify, // the device folder watched with inotify: the kernel's own nodes, without udev
    DeviceNotification, // Windows' arrivals and removals of HID interfaces
};

// The event loop's watch of a HotplugWatcher (HotplugWatcher::watchFromEventLoop): while it
// lives, its function is called whenever events wait. It ends before the watcher it watches.
class HotplugWatch {
public:
    virtual ~HotplugWatch() = default;
};

// A source of hotplug events for the event loop and for a program that waits. Owns what the
// system gives it to learn of the events (on Linux a descriptor, never shown to its users).
// Reports only the nodes the keypad search looks at (on Linux hidraw nodes). Nothing is thrown.
class HotplugWatcher {
public:
    virtual ~HotplugWatcher() = default;

    // Calls `onEvents` through the event loop whenever events wait to be taken, until the watch
    // returned ends; `onEvents` takes them (takeEvents). An error escaping `onEvents` is shown
    // on the error display and the watch goes on. Never null.
    [[nodiscard]] virtual std::unique_ptr<HotplugWatch>
    watchFromEventLoop(std::function<void()> onEvents) = 0;
    // The events that arrived, in order, without waiting; none when nothing is there.
    virtual std::vector<HotplugEvent> takeEvents() = 0;
    // Waits at most `timeout` for events, without the event loop, and takes them; none when none
    // came in time.
    virtual std::vector<HotplugEvent> waitForEvents(std::chrono::milliseconds timeout) = 0;

    // For udev's monitor, the nodes udev had finished with as the watch began; nullopt for a
    // source without udev, whose nodes have all the access they will get when they appear, and
    // where udev's database could not be read.
    virtual std::optional<UdevFinishedNodes> udevFinishedAtStart() const { return std::nullopt; }

    virtual HotplugSource source() const = 0;
    // Where the events come from, for people: "udev's monitor", "inotify on /dev".
    virtual std::string description() const = 0;
};

// The hotplug events for the keypad search below `roots`, as the system gives them (on Linux
// udev's monitor or inotify, see device/linux/HotplugSources.h). nullptr when there are none
// to be had; `whyNone` then says why, for people.
std::unique_ptr<HotplugWatcher> OpenHotplugWatcher(const HidRoots& roots,
                                                   std::string* whyNone = nullptr);
