#pragma once

#include "WaylandDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantList>

// A Wayland desktop whose compositor serves its interfaces on a D-Bus session bus of the
// desktop's own, started with it as a desktop session starts one; the test is connected to it.
class SessionBusDesktop : public WaylandDesktop {
public:
    ~SessionBusDesktop() override;

    // The compositor's clients have the session's bus, as in the desktop's session.
    QProcessEnvironment clientEnvironment() const override;

protected:
    // `desktopNames`: the desktop's names for its clients, as WaylandDesktop takes them.
    explicit SessionBusDesktop(const DesktopNames& desktopNames);

    // Starts the bus and connects the test to it. nullopt once connected; else, after a test
    // failure, why not.
    std::optional<QString> startSessionBus();
    // The desktop's processes' environment, with the session's bus.
    QProcessEnvironment sessionEnvironment() const;
    QDBusConnection& bus() { return m_bus; }
    // Calls `method` of the object at `path` of `service` with `arguments`; the reply, or an
    // error reply that fails the test.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {});

private:
    QString m_busAddress;
    QDBusConnection m_bus;
};
