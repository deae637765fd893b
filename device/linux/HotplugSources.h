#pragma once

// Linux's sources of hotplug events: udev's monitor and inotify on a device folder, each known
// by a descriptor that is readable while events wait. For Linux's sources and their tests.

#include "device/HidRoots.h"
#include "device/HotplugWatcher.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// A HotplugWatcher whose events a descriptor tells of; the event loop's watch and the wait
// look at it.
class DescriptorHotplugWatcher : public HotplugWatcher {
public:
    // Readable while events wait to be taken. Owned by the watcher.
    virtual int descriptor() const = 0;

    std::unique_ptr<HotplugWatch> watchFromEventLoop(std::function<void()> onEvents) override;
    std::vector<HotplugEvent> waitForEvents(std::chrono::milliseconds timeout) override;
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
std::unique_ptr<DescriptorHotplugWatcher>
CheckedAgainstDevFolder(std::unique_ptr<DescriptorHotplugWatcher> udev,
                        std::unique_ptr<DescriptorHotplugWatcher> devFolder,
                        SteadyNow now = std::chrono::steady_clock::now);

// OpenHotplugWatcher with `udevControl` in place of kUdevControlSocket: udev's monitor when the
// roots are the system's /sys and /dev and a udev daemon runs (`udevControl` exists), checked
// against /dev (CheckedAgainstDevFolder); else inotify on the roots' device folder (the
// system's /dev without udev or where udev's monitor failed, the description says which, or a
// prepared tree's dev folder, where the simulated keypad is plugged in and out). An inotify
// watch that lost events to a full queue looks at the folder afresh: the nodes that went,
// appeared or were made anew are reported so, every other node as changed. nullptr when
// neither can be set up (the device folder is missing, no descriptors are left); `whyNone`
// then says why. Nothing is thrown.
std::unique_ptr<DescriptorHotplugWatcher> OpenHotplugWatcher(const HidRoots& roots,
                                                             const std::string& udevControl,
                                                             std::string* whyNone = nullptr);
