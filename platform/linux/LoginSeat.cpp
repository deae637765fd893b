/*
 * Reports the seat state of a user's login by running loginctl: list-sessions gives the session
 * ids, show-session gives each session's key=value properties, and SeatStatusOf judges the
 * collected list. Without loginctl, or when listing fails, the state is Unknown with the reason.
 */
#include "platform/LoginSeat.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr const char* kLoginctl = "loginctl";
constexpr int kLoginctlMs = 5000;

// Runs loginctl with `arguments`; its output, or an empty text and the reason in `error`.
QString Loginctl(const QStringList& arguments, QString& error) {
    QProcess process;
    process.start(QString::fromLatin1(kLoginctl), QStringList(arguments)
                                                      << QStringLiteral("--no-pager"));
    // A timeout after kLoginctlMs, a crash or a non-zero exit is a failure; the stderr lines
    // joined with "; " become the reason, or Qt's process error text when stderr is empty.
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

SeatStatus QueryLoginSeat(UserId user) {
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
        // The id is the first field of the whitespace-collapsed line, so "  3  1000 ..." gives
        // "3".
        const QString id = line.simplified().section(u' ', 0, 0);
        const QString shown = Loginctl({QStringLiteral("show-session"), id}, error);
        SessionProperties properties;
        for (const QString& property : shown.split(u'\n', Qt::SkipEmptyParts)) {
            // Only the first '=' splits, so a value may itself hold '='.
            properties.insert(property.section(u'=', 0, 0), property.section(u'=', 1));
        }
        sessions.append({id, properties});
    }
    return SeatStatusOf(sessions, user);
}
