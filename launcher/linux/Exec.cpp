/*
 * Replaces the process through execv, passing the encoded program name as both the path and
 * argv[0]. execv keeps the environment, so reaching the return means it failed, and errno holds
 * the reason.
 */
#include "launcher/Exec.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

QString Exec(const QString& program, const std::vector<std::string>& arguments) {
    const QByteArray file = QFile::encodeName(program);
    std::vector<char*> argv{const_cast<char*>(file.constData())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(file.constData(), argv.data());
    return QStringLiteral("Cannot start \"%1\": %2")
        .arg(program, QString::fromLocal8Bit(std::strerror(errno)));
}
