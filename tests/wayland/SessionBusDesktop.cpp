/*
 * Runs a private D-Bus session daemon for a Wayland desktop and connects the test to it.
 * startSessionBus starts dbus-daemon on a socket in the runtime folder, waits for the socket file,
 * then retries the connection under fresh names until one connects. The address it sets is what
 * sessionEnvironment and clientEnvironment hand on through DBUS_SESSION_BUS_ADDRESS, so it must
 * run before either is used. call sends blocking method calls on that connection and fails the
 * test on an error reply.
 */
#include "SessionBusDesktop.h"

#include "Waiting.h"

#include <QDBusError>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kBusDeadline = 15s;

// Only ever counts up, so the names run padprog-session-1, padprog-session-2 and so on, and none
// is given twice in one test process.
int g_connections = 0; // each connection to a bus needs a name of its own

QString NewConnectionName() {
    return QStringLiteral("padprog-session-%1").arg(++g_connections);
}

} // namespace

// The member connection is built from a name alone and is not connected until startSessionBus
// assigns one made by connectToBus.
SessionBusDesktop::SessionBusDesktop(const DesktopNames& desktopNames)
    : WaylandDesktop(desktopNames), m_bus(NewConnectionName()) {}

// Releases the name m_bus holds at the end, which is that of the last try made in startSessionBus.
SessionBusDesktop::~SessionBusDesktop() {
    QDBusConnection::disconnectFromBus(m_bus.name());
}

std::optional<QString> SessionBusDesktop::startSessionBus() {
    const QString busSocket = runtimeDir() + QStringLiteral("/bus");
    m_busAddress = QStringLiteral("unix:path=") + busSocket;
    startProcess(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--address=") + m_busAddress},
                 baseEnvironment(), QStringLiteral("dbus.log"));
    if (!WaitUntil([&] { return QFileInfo::exists(busSocket); }, kBusDeadline)) {
        ADD_FAILURE() << "the D-Bus session did not start";
        return QStringLiteral("no D-Bus session");
    }
    // The daemon makes its socket a moment before it takes connections. A connection that
    // failed keeps its name, so each try has a name of its own.
    WaitUntil(
        [this] {
            m_bus = QDBusConnection::connectToBus(m_busAddress, NewConnectionName());
            return m_bus.isConnected();
        },
        kBusDeadline);
    if (!m_bus.isConnected()) {
        ADD_FAILURE() << "no connection to the D-Bus session: "
                      << m_bus.lastError().message().toStdString();
        return QStringLiteral("no D-Bus session");
    }
    return std::nullopt;
}

QProcessEnvironment SessionBusDesktop::sessionEnvironment() const {
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return environment;
}

QProcessEnvironment SessionBusDesktop::clientEnvironment() const {
    QProcessEnvironment environment = WaylandDesktop::clientEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return environment;
}

QDBusMessage SessionBusDesktop::call(const QString& service, const QString& path,
                                     const QString& interface, const QString& method,
                                     const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // The test blocks until the reply comes; an error reply is recorded as a failure and still
    // returned to the caller.
    const QDBusMessage reply = m_bus.call(message);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}
