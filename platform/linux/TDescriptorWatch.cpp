/*
 * Each SetDescriptor drops the previous notifier before making a new one for a non-negative
 * descriptor.
 */
#include "platform/linux/TDescriptorWatch.h"

#include "platform/ErrorDisplay.h"

void TDescriptorWatch::SetDescriptor(int fd) {
    m_notifier.reset();
    if (fd < 0) {
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The notifier is the connection's context, so resetting it also ends the connection.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        if (OnReadable) {
            DispatchGuarded([this] { OnReadable(this); });
        }
    });
}
