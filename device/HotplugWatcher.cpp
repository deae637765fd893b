/*
 * Tracks which devpaths udev has finished with, from its events taken in order, and answers
 * queries about them.
 */
#include "device/HotplugWatcher.h"

void UdevFinishedNodes::take(const HotplugEvent& event) {
    // Nothing clears this flag again.
    if (event.devpath.empty()) {
        m_udevDeaf = true;
    } else if (event.kind == HotplugEvent::Kind::Removed) {
        m_finished.erase(event.devpath);
    } else {
        m_finished.insert(event.devpath);
    }
}

bool UdevFinishedNodes::finishedWith(const std::string& devpath) const {
    return m_udevDeaf || (!devpath.empty() && m_finished.contains(devpath));
}
