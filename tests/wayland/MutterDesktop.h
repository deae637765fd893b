#pragma once

#include "SessionBusDesktop.h"

#include <functional>
#include <optional>

// GNOME's mutter, headless with a virtual monitor, in a private D-Bus session with PipeWire
// and WirePlumber. Input goes through mutter's remote-desktop D-Bus API, screenshots through
// its ScreenCast API: one frame of the monitor's PipeWire stream, taken with GStreamer.
class MutterDesktop final : public SessionBusDesktop {
public:
    MutterDesktop() : SessionBusDesktop({"GNOME", "gnome"}) {}
    std::optional<QString> start(const DesktopOutput& output) override;
    QImage screenshot() override;
    QImage emptyDesktop() override { return screenshot(); }
    void pointer(QPoint pixel, bool leftButtonDown) override;
    void key(const DesktopKey& key, bool down) override;

private:
    QProcessEnvironment mutterEnvironment() const;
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
    QString m_remoteDesktop;         // the remote-desktop session's object path
    QString m_stream;                // the remote desktop's ScreenCast stream's object path
    std::optional<QPoint> m_pointer; // where the pointer was last sent
    bool m_buttonDown = false;
    bool m_keyboardReady = false;
};
