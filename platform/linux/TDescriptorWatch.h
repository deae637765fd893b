#pragma once

#include "platform/Types.h"

#include <QSocketNotifier>
#include <memory>

// Calls OnReadable through the event loop whenever a descriptor has data to read (a socket,
// an inotify descriptor). An error escaping OnReadable is shown on the error display and the
// watch goes on.
class TDescriptorWatch final : public TObject {
public:
    // Watches `fd`, which is not owned and must stay open while it is watched; -1 stops.
    void SetDescriptor(int fd);
    bool Watching() const { return m_notifier != nullptr; }

    TNotifyEvent OnReadable;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
