/*
 * Checks whether the session's display server accepts a connection, returning whether it is
 * reachable and a message naming the display and any failure reason. Wayland is probed first; X is
 * probed when Wayland is unset, or when it is unreachable and DISPLAY is set. Local sockets are
 * connected directly; only remote X over TCP waits on the timeout.
 */
#include "platform/DisplayProbe.h"

#include "platform/linux/UniqueFd.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// X display n of a remote host listens on TCP port 6000 + n, so host:2 is port 6002.
constexpr int kX11TcpPortBase = 6000;
// The display number is appended: display :0 is /tmp/.X11-unix/X0.
constexpr const char* kX11SocketDir = "/tmp/.X11-unix/X";

// Connects `fd` to `address`, waiting at most `timeout`; 0 or the errno of the failure.
int ConnectWithin(int fd, const sockaddr* address, socklen_t length,
                  std::chrono::milliseconds timeout) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, address, length) == 0) {
        return 0;
    }
    // Any error but EINPROGRESS fails without waiting.
    if (errno != EINPROGRESS) {
        return errno;
    }
    pollfd watched{fd, POLLOUT, 0};
    // Both a poll timeout and a poll error count as ETIMEDOUT.
    if (::poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) {
        return ETIMEDOUT;
    }
    // Once the socket is writable, SO_ERROR holds the connect's outcome, 0 on success.
    int error = 0;
    socklen_t errorLength = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength);
    return error;
}

// 0 when a local socket at `path` (a leading '@' names an abstract one) accepts a connection.
int ConnectLocal(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the path's terminating NUL.
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return ENAMETOOLONG;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const bool abstract = path.startsWith('@');
    if (abstract) {
        address.sun_path[0] = '\0';
    }
    // An abstract name's length counts only its bytes, the leading NUL replacing '@'; a path's
    // length adds one for its NUL.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 0 : 1));
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return errno;
    }
    return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0
                                                                                         : errno;
}

int ConnectTcp(const QByteArray& host, int port, std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) !=
        0) {
        // getaddrinfo's failure codes are not errno values, so a failed lookup is reported as
        // EHOSTUNREACH.
        return EHOSTUNREACH;
    }
    int error = EHOSTUNREACH;
    // Each address is tried in turn, each with its own timeout, until one connects.
    for (const addrinfo* one = found; one != nullptr && error != 0; one = one->ai_next) {
        const UniqueFd fd(
            ::socket(one->ai_family, one->ai_socktype | SOCK_CLOEXEC, one->ai_protocol));
        if (fd) {
            error = ConnectWithin(fd.get(), one->ai_addr, one->ai_addrlen, timeout);
        }
    }
    ::freeaddrinfo(found);
    return error;
}

// strerror's text is in the locale's encoding.
QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

DisplayStatus ProbeWayland(const QString& name, const QString& runtimeDir) {
    // A relative name joins the runtime folder: wayland-0 gives <runtimeDir>/wayland-0.
    const QString path = name.startsWith(u'/') ? name : runtimeDir + u'/' + name;
    if (!name.startsWith(u'/') && runtimeDir.isEmpty()) {
        return {false, QStringLiteral("Wayland display %1: XDG_RUNTIME_DIR is not set").arg(name)};
    }
    const int error = ConnectLocal(path.toLocal8Bit());
    return error == 0
               ? DisplayStatus{true, QStringLiteral("Wayland display %1").arg(name)}
               : DisplayStatus{
                     false,
                     QStringLiteral("Wayland display %1 (%2): %3").arg(name, path, Reason(error))};
}

DisplayStatus ProbeX11(const QString& name, std::chrono::milliseconds timeout) {
    // Captures host and number, accepting and ignoring a .screen suffix: localhost:10.0 gives host
    // localhost, number 10.
    static const QRegularExpression kDisplayName(QStringLiteral(R"(^([^:]*):(\d+)(\.\d+)?$)"));
    const QRegularExpressionMatch parts = kDisplayName.match(name);
    if (!parts.hasMatch()) {
        return {false, QStringLiteral("X display %1: not a display name").arg(name)};
    }
    const QString host = parts.captured(1);
    const int number = parts.captured(2).toInt();
    int error = 0;
    // An empty or unix host uses the local socket, the abstract one first, then the file one,
    // whose error is kept.
    if (host.isEmpty() || host == QLatin1String("unix")) {
        const QByteArray socket = kX11SocketDir + QByteArray::number(number);
        error = ConnectLocal('@' + socket);
        if (error != 0) {
            error = ConnectLocal(socket);
        }
    } else {
        error = ConnectTcp(host.toLocal8Bit(), kX11TcpPortBase + number, timeout);
    }
    return error == 0
               ? DisplayStatus{true, QStringLiteral("X display %1").arg(name)}
               : DisplayStatus{false, QStringLiteral("X display %1: %2").arg(name, Reason(error))};
}

} // namespace

DisplayStatus ProbeDisplay(const QString& waylandDisplay, const QString& x11Display,
                           const QString& runtimeDir, std::chrono::milliseconds timeout) {
    if (!waylandDisplay.isEmpty()) {
        const DisplayStatus wayland = ProbeWayland(waylandDisplay, runtimeDir);
        if (wayland.reachable || x11Display.isEmpty()) {
            return wayland;
        }
    }
    if (!x11Display.isEmpty()) {
        return ProbeX11(x11Display, timeout);
    }
    return {false, QStringLiteral("neither WAYLAND_DISPLAY nor DISPLAY is set")};
}
