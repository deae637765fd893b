#pragma once

#include "WaylandDesktop.h"

#include <QDBusConnection>
#include <functional>
#include <optional>

// GNOME's mutter, headless with a virtual monitor, in a private D-Bus session with PipeWire
// and WirePlumber. Input goes through mutter's remote-desktop D-Bus API, screenshots through
// its ScreenCast API: one frame of the monitor's PipeWire stream, taken with GStreamer.
class MutterDesktop final : public WaylandDesktop {
public:
    MutterDesktop();
    ~MutterDesktop() override;
    std::optional<QString> start(const DesktopOutput& output) override;
    QProcessEnvironment clientEnvironment() const override;
    QImage screenshot() override;
    QImage emptyDesktop() override { return screenshot(); }
    void pointer(QPoint pixel, bool leftButtonDown) override;
    void key(const DesktopKey& key, bool down) override;

private:
    QProcessEnvironment sessionEnvironment() const;
    // Calls `method` of mutter's object at `path` with `arguments`; the reply, or an error
    // reply that fails the test.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {});
    // A ScreenCast session of the monitor: its object paths and its stream's PipeWire node.
    struct MonitorStream {
        QString session;
        QString stream;
        unsigned node = 0;
    };
    // Creates a ScreenCast session with `sessionProperties` that records the monitor, starts it
    // with `start` (given the session's path) and waits for its stream; nullopt, after a test
    // failure, when no stream came.
    std::optional<MonitorStream>
    recordMonitor(const QVariantMap& sessionProperties,
                  const std::function<void(const QString& session)>& start);
    std::optional<QString> startRemoteDesktop();

    DesktopOutput m_output{};
    QString m_busAddress;
    QString m_busName; // the test's connection to the session, by its name in QtDBus
    QDBusConnection m_bus;
    QString m_socket;
    QString m_remoteDesktop;         // the remote-desktop session's object path
    QString m_stream;                // the remote desktop's ScreenCast stream's object path
    std::optional<QPoint> m_pointer; // where the pointer was last sent
    bool m_buttonDown = false;
    bool m_keyboardReady = false;
};
