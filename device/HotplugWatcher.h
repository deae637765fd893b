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
// was found deaf, the events come from the device folder (CheckedAgainstDevFolder), and every
// node counts as finished, as without udev.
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

// How long a hidraw node may be in the device folder without udev's event of it before
// udev's monitor counts as deaf. udev takes milliseconds for a node, seldom a second.
inline constexpr std::chrono::seconds kUdevSilenceLimit{5};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// udev's monitor `udev`, checked against `devFolder` (the device folder's inotify watch) until
// udev is heard: a container in its own network namespace may have udev's control socket and
// the host's device nodes, but none of udev's events. When a hidraw node has been in the
// folder for kUdevSilenceLimit (by `now`) without an event of udev's, the monitor is deaf: the
// nodes it did not tell of are reported added, and from then on the folder's events are
// reported (source() Inotify, the description says why). udev's first event ends the check.
// The descriptor is readable while either has events, and when a node has waited out the limit.
// `udev` alone when the check cannot be set up (no descriptors left).
std::unique_ptr<HotplugWatcher>
CheckedAgainstDevFolder(std::unique_ptr<HotplugWatcher> udev,
                        std::unique_ptr<HotplugWatcher> devFolder,
                        SteadyNow now = std::chrono::steady_clock::now);

// The hotplug events for the keypad search below `roots`: udev's monitor when the roots are
// the system's /sys and /dev and a udev daemon runs (`udevControl` exists), checked against
// /dev (CheckedAgainstDevFolder); else inotify on the roots' device folder (the system's /dev
// without udev or where udev's monitor failed, the description says which, or a prepared
// tree's dev folder, where the simulated keypad is plugged in and out). An inotify watch that
// lost events to a full queue looks at the folder afresh: the nodes that went, appeared or
// were made anew are reported so, every other node as changed. nullptr when neither can be set
// up (the device folder is missing, no descriptors are left); `whyNone` then says why. Nothing
// is thrown.
std::unique_ptr<HotplugWatcher> OpenHotplugWatcher(const HidRoots& roots,
                                                   const std::string& udevControl,
                                                   std::string* whyNone = nullptr);
