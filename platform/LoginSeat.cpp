#include "platform/LoginSeat.h"

#include <QProcess>
#include <QStandardPaths>
#include <optional>

namespace {

constexpr const char* kLoginctl = "loginctl";
constexpr int kLoginctlMs = 5000;
constexpr const char* kYes = "yes";

// Runs loginctl with `arguments`; its output, or an empty text and the reason in `error`.
QString Loginctl(const QStringList& arguments, QString& error) {
    QProcess process;
    process.start(QString::fromLatin1(kLoginctl), QStringList(arguments)
                                                      << QStringLiteral("--no-pager"));
    if (!process.waitForFinished(kLoginctlMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString message = QString::fromLocal8Bit(process.readAllStandardError())
                                    .trimmed()
                                    .replace(u'\n', QStringLiteral("; "));
        error = message.isEmpty() ? process.errorString() : message;
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

SeatStatus SeatStatusOf(const QList<std::pair<QString, SessionProperties>>& sessions, uid_t user) {
    std::optional<SeatStatus> inactive;
    QStringList others;
    for (const auto& [id, properties] : sessions) {
        if (properties.value(QStringLiteral("Uid")) != QString::number(user)) {
            continue;
        }
        const QString seat = properties.value(QStringLiteral("Seat"));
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

SeatStatus QueryLoginSeat(uid_t user) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(kLoginctl)).isEmpty()) {
        return {SeatStatus::State::Unknown, QStringLiteral("loginctl is not installed")};
    }
    QString error;
    const QString list =
        Loginctl({QStringLiteral("list-sessions"), QStringLiteral("--no-legend")}, error);
    if (!error.isEmpty()) {
        return {SeatStatus::State::Unknown, QStringLiteral("loginctl: ") + error};
    }
    QList<std::pair<QString, SessionProperties>> sessions;
    for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts)) {
        const QString id = line.simplified().section(u' ', 0, 0);
        const QString shown = Loginctl({QStringLiteral("show-session"), id}, error);
        SessionProperties properties;
        for (const QString& property : shown.split(u'\n', Qt::SkipEmptyParts)) {
            properties.insert(property.section(u'=', 0, 0), property.section(u'=', 1));
        }
        sessions.append({id, properties});
    }
    return SeatStatusOf(sessions, user);
}
