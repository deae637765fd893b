#pragma once

#include <QLocalSocket>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

// A client of the RFB (VNC) protocol over a local socket that only sends input: the pointer
// and key messages a VNC viewer sends for the user's mouse and keyboard. It never asks for
// the screen. Errors are returned as text; nothing throws.
class VncClient {
public:
    // Connects to the server at `socketPath` and completes the handshake (protocol 3.8, no
    // authentication, a shared session). nullopt once connected, else why not.
    std::optional<QString> connect(const QString& socketPath);

    // The pointer at `pixel` of the server's screen, with the left button held or not.
    void pointer(QPoint pixel, bool leftButtonDown);
    // A key pressed or released, named by its X keysym; the server types the key that carries
    // it in its keyboard layout.
    void key(std::uint32_t keysym, bool down);

private:
    std::optional<QByteArray> read(qint64 bytes);
    void send(const QByteArray& message);

    QLocalSocket m_socket;
};
