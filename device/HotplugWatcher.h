#pragma once

#include "device/HidRoots.h"

#include <chrono>
#include <cstdint>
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
// may not have been taken yet.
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
};

enum class HotplugSource : std::uint8_t {
    Udev,    // udev's monitor: events after udev has applied its rules (access) to the node
    Inotify, // the device folder watched with inotify: the kernel's own nodes, without udev
};

// A source of hotplug events for the event loop (a descriptor to watch) and for a program
// that waits. Owns its descriptor. Reports only hidraw nodes.
class HotplugWatcher {
public:
    virtual ~HotplugWatcher() = default;

    // Readable while events wait to be taken.
    virtual int descriptor() const = 0;
    // The events that arrived, in order, without waiting; none when nothing is there.
    virtual std::vector<HotplugEvent> takeEvents() = 0;
    // Waits at most `timeout` for events and takes them; none when none came in time.
    virtual std::vector<HotplugEvent> waitForEvents(std::chrono::milliseconds timeout);

    // For udev's monitor, the nodes udev had finished with as the watch began; nullopt for a
    // source without udev, whose nodes have all the access they will get when they appear, and
    // where udev's database could not be read.
    virtual std::optional<UdevFinishedNodes> udevFinishedAtStart() const { return std::nullopt; }

    virtual HotplugSource source() const = 0;
    // Where the events come from, for people: "udev's monitor", "inotify on /dev".
    virtual std::string description() const = 0;
};

// The socket of a running udev daemon; where it is missing (a container), no daemon runs.
inline constexpr const char* kUdevControlSocket = "/run/udev/control";

// The hotplug events for the keypad search below `roots`: udev's monitor when the roots are
// the system's /sys and /dev and a udev daemon runs (`udevControl` exists), else inotify on
// the roots' device folder (the system's /dev without udev, or a prepared tree's dev folder,
// where the simulated keypad is plugged in and out). nullptr when neither can be set up (the
// device folder is missing, no descriptors are left); `whyNone` then says why. Nothing is
// thrown.
std::unique_ptr<HotplugWatcher> OpenHotplugWatcher(const HidRoots& roots,
                                                   const std::string& udevControl,
                                                   std::string* whyNone = nullptr);
