#pragma once

// Whether a user is logged in at a local seat: udev's uaccess tag gives device access to the
// user of the active session at a seat, not to a remote (ssh) or seatless session. Asked of
// systemd-logind through loginctl.

#include "platform/UserId.h"

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <utility>

struct SeatStatus {
    enum class State : std::uint8_t {
        ActiveAtSeat,   // a session of the user is the active one at a local seat
        InactiveAtSeat, // the user's session at a seat is not the active one
        NotAtSeat,      // no session of the user has a local seat
        Unknown,        // logind could not be asked
    };
    State state = State::Unknown;
    QString detail; // the session found, or why nothing is known
};

// The properties of one login session, as "loginctl show-session" gives them (Uid, Seat,
// Remote, Active, Type, ...).
using SessionProperties = QMap<QString, QString>;

// The status of `user` among `sessions`.
SeatStatus SeatStatusOf(const QList<std::pair<QString, SessionProperties>>& sessions, UserId user);

// Asks loginctl for the sessions and gives the status of `user`.
SeatStatus QueryLoginSeat(UserId user);
