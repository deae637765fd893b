/*
 * Decides from loginctl's session properties whether a user is at a local seat: an active local
 * session wins at once, else the first inactive local one, else a list of the user's other
 * sessions explains why none counts.
 */
#include "platform/LoginSeat.h"

#include <optional>

namespace {

constexpr const char* kYes = "yes";

} // namespace

SeatStatus SeatStatusOf(const QList<std::pair<QString, SessionProperties>>& sessions, UserId user) {
    std::optional<SeatStatus> inactive;
    QStringList others;
    for (const auto& [id, properties] : sessions) {
        // Uid is compared as decimal text, so sessions of other users are skipped.
        if (properties.value(QStringLiteral("Uid")) != QString::number(user)) {
            continue;
        }
        const QString seat = properties.value(QStringLiteral("Seat"));
        // A session counts as local when it names a seat and Remote is not exactly "yes".
        const bool local =
            !seat.isEmpty() && properties.value(QStringLiteral("Remote")) != QLatin1String(kYes);
        if (local && properties.value(QStringLiteral("Active")) == QLatin1String(kYes)) {
            return {SeatStatus::State::ActiveAtSeat,
                    QStringLiteral("session %1 at %2 is active").arg(id, seat)};
        }
        if (local && !inactive) {
            inactive =
                SeatStatus{SeatStatus::State::InactiveAtSeat,
                           QStringLiteral("session %1 at %2 is not the active one").arg(id, seat)};
        }
        // Every session of the user is listed, local ones too, but the list is used only when none
        // was local; e.g. "c2 (tty, remote)".
        others << QStringLiteral("%1 (%2%3)")
                      .arg(id, properties.value(QStringLiteral("Type")),
                           properties.value(QStringLiteral("Remote")) == QLatin1String(kYes)
                               ? QStringLiteral(", remote")
                               : QString());
    }
    if (inactive) {
        return *inactive;
    }
    return {SeatStatus::State::NotAtSeat, others.isEmpty()
                                              ? QStringLiteral("no session of yours")
                                              : QStringLiteral("your sessions have no seat: ") +
                                                    others.join(QStringLiteral(", "))};
}
