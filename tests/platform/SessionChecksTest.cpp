/*
 * Tests two session checks. ProbeDisplay takes a Wayland display name, an X display name and a
 * runtime folder, and reports whether a display socket listens, along with a detail text.
 * SeatStatusOf picks, from a list of session ids and their properties, the seat state of one uid's
 * sessions. ListeningSocket opens real Unix sockets so the probe has a live listener to find.
 */
#include "platform/DisplayProbe.h"
#include "platform/LoginSeat.h"
#include "platform/linux/UniqueFd.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening local socket at `path` ('@' first: an abstract one) while the object lives.
class ListeningSocket {
public:
    // The path is cut to fit sun_path with room for a terminating NUL. A leading '@' is replaced
    // by NUL, which selects the abstract namespace. For a file path the length also counts that
    // terminator. An abstract name is exactly path.size() bytes, with the NUL standing in for '@':
    // "@/tmp/.X11-unix/X7391" gives the offset plus 21.
    explicit ListeningSocket(const std::string& path)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool abstract = path.starts_with('@');
        if (abstract) {
            address.sun_path[0] = '\0';
        }
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                                   (abstract ? 0 : 1));
        // True only when both bind and listen succeed.
        m_listening =
            ::bind(m_fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            ::listen(m_fd.get(), 1) == 0;
    }
    bool listening() const { return m_listening; }

private:
    UniqueFd m_fd;
    bool m_listening = false;
};

// Before the socket exists, wayland-7 is unreachable; once it listens, the probe finds it under
// the same runtime folder. X display 7391 was chosen because nothing else uses it. The ".0" screen
// suffix is accepted, :7392 has no listener, and "nonsense" is not parsed as a display name at
// all.
TEST(ProbeDisplay, ReachesAWaylandOrXSocketThatListens) {
    QTemporaryDir runtimeDir;
    EXPECT_FALSE(ProbeDisplay("wayland-7", "", runtimeDir.path()).reachable);
    const ListeningSocket wayland(runtimeDir.filePath("wayland-7").toStdString());
    ASSERT_TRUE(wayland.listening());
    EXPECT_EQ(ProbeDisplay("wayland-7", "", runtimeDir.path()).detail, "Wayland display wayland-7");
    EXPECT_TRUE(ProbeDisplay("wayland-7", "", runtimeDir.path()).reachable);

    // An X server of a display number nothing else uses, on its abstract socket.
    const ListeningSocket x11("@/tmp/.X11-unix/X7391");
    ASSERT_TRUE(x11.listening());
    EXPECT_TRUE(ProbeDisplay("", ":7391.0", "").reachable);
    // A Wayland display that does not answer falls back to X.
    EXPECT_EQ(ProbeDisplay("wayland-8", ":7391", runtimeDir.path()).detail, "X display :7391");

    EXPECT_FALSE(ProbeDisplay("", ":7392", "").reachable);
    EXPECT_EQ(ProbeDisplay("", "", "").detail, "neither WAYLAND_DISPLAY nor DISPLAY is set");
    EXPECT_EQ(ProbeDisplay("", "nonsense", "").detail, "X display nonsense: not a display name");
}

// Sessions are checked for uid 1000. In "Active", uid 1001's session comes first and is passed
// over. A remote session without a seat counts as NotAtSeat, and its id, type and "remote" appear
// in the detail. "None" has only another user's session.
TEST(SeatStatusOf, FindsTheUsersActiveLocalSession) {
    const auto session = [](const char* uid, const char* seat, const char* remote,
                            const char* active) {
        return SessionProperties{
            {"Uid", uid}, {"Seat", seat}, {"Remote", remote}, {"Active", active}, {"Type", "x11"}};
    };
    struct Case {
        const char* name;
        QList<std::pair<QString, SessionProperties>> sessions;
        SeatStatus::State state;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {"Active",
         {{"3", session("1001", "seat0", "no", "yes")},
          {"2", session("1000", "seat0", "no", "yes")}},
         SeatStatus::State::ActiveAtSeat,
         "session 2 at seat0 is active"},
        {"Switched",
         {{"2", session("1000", "seat0", "no", "no")}},
         SeatStatus::State::InactiveAtSeat,
         "session 2 at seat0 is not the active one"},
        {"Ssh",
         {{"5", session("1000", "", "yes", "yes")}},
         SeatStatus::State::NotAtSeat,
         "your sessions have no seat: 5 (x11, remote)"},
        {"None",
         {{"3", session("1001", "seat0", "no", "yes")}},
         SeatStatus::State::NotAtSeat,
         "no session of yours"},
    };
    for (const Case& test : cases) {
        const SeatStatus status = SeatStatusOf(test.sessions, 1000);
        EXPECT_EQ(status.state, test.state) << test.name;
        EXPECT_EQ(status.detail.toStdString(), test.detail) << test.name;
    }
}

} // namespace
