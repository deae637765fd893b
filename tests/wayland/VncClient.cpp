/*
 * Speaks the client side of RFB over a QLocalSocket, blocking for up to five seconds per wait.
 * connect walks the handshake in the protocol's order: version, security type, security result,
 * client init, server init. It must succeed before pointer or key, which each build one fixed-size
 * message in network byte order and send it. read gathers exactly the bytes asked for across
 * partial reads, and send waits until the message is written.
 */
#include "VncClient.h"

#include <QtEndian>
#include <array>

namespace {

constexpr int kWaitMs = 5000;
const QByteArray kProtocolVersion = QByteArrayLiteral("RFB 003.008\n");
constexpr char kSecurityNone = 1;
constexpr char kSharedSession = 1;
constexpr char kKeyEventType = 4;
constexpr char kPointerEventType = 5;
constexpr char kLeftButtonMask = 1;
constexpr qint64 kServerInitFixedBytes = 2 + 2 + 16 + 4; // size, pixel format, name length

template <typename T> void Append(QByteArray& message, T value) {
    std::array<char, sizeof(T)> bytes{};
    qToBigEndian(value, bytes.data());
    message.append(bytes.data(), bytes.size());
}

std::uint32_t BigEndian32(const QByteArray& bytes, qsizetype at) {
    return qFromBigEndian<std::uint32_t>(bytes.constData() + at);
}

} // namespace

std::optional<QString> VncClient::connect(const QString& socketPath) {
    m_socket.connectToServer(socketPath);
    if (!m_socket.waitForConnected(kWaitMs)) {
        return QStringLiteral("cannot connect to %1: %2").arg(socketPath, m_socket.errorString());
    }
    const std::optional<QByteArray> version = read(kProtocolVersion.size());
    // Any 3.x server is accepted, while the client always answers 3.8, whose handshake the steps
    // below follow.
    if (!version || !version->startsWith("RFB 003.")) {
        return QStringLiteral("the server does not speak RFB 3.x");
    }
    send(kProtocolVersion);
    const std::optional<QByteArray> count = read(1);
    // A count of zero is the server's refusal.
    if (!count || count->at(0) == 0) {
        return QStringLiteral("the server refused the connection");
    }
    const std::optional<QByteArray> types = read(static_cast<unsigned char>(count->at(0)));
    if (!types || !types->contains(kSecurityNone)) {
        return QStringLiteral("the server asks for authentication");
    }
    send(QByteArray(1, kSecurityNone));
    const std::optional<QByteArray> result = read(4);
    // The security result is a big-endian 32-bit word, zero for success.
    if (!result || BigEndian32(*result, 0) != 0) {
        return QStringLiteral("the server did not accept the connection");
    }
    send(QByteArray(1, kSharedSession));
    const std::optional<QByteArray> init = read(kServerInitFixedBytes);
    // With 24 fixed bytes, the name's length sits at offset 20; the name is then read and dropped
    // so that nothing of the server init stays on the socket.
    if (!init || !read(BigEndian32(*init, kServerInitFixedBytes - 4))) {
        return QStringLiteral("the server did not describe its screen");
    }
    return std::nullopt;
}

void VncClient::pointer(QPoint pixel, bool leftButtonDown) {
    QByteArray message;
    message.append(kPointerEventType);
    message.append(leftButtonDown ? kLeftButtonMask : char{0});
    // A message is six bytes: type, button mask, then x and y as 16-bit values, so coordinates
    // outside 0 to 65535 wrap.
    Append(message, static_cast<std::uint16_t>(pixel.x()));
    Append(message, static_cast<std::uint16_t>(pixel.y()));
    send(message);
}

void VncClient::key(std::uint32_t keysym, bool down) {
    QByteArray message;
    message.append(kKeyEventType);
    message.append(down ? char{1} : char{0});
    Append(message, std::uint16_t{0}); // padding
    Append(message, keysym);
    send(message);
}

std::optional<QByteArray> VncClient::read(qint64 bytes) {
    QByteArray data;
    while (data.size() < bytes) {
        // Waits only when nothing is buffered; a wait that times out or fails ends the read with
        // nullopt, and the bytes read so far are dropped.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(kWaitMs)) {
            return std::nullopt;
        }
        data += m_socket.read(bytes - data.size());
    }
    return data;
}

void VncClient::send(const QByteArray& message) {
    m_socket.write(message);
    m_socket.waitForBytesWritten(kWaitMs);
}
