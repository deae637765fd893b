/*
 * Reads the current directory and converts FilePath text to and from bytes in Qt's local file name
 * encoding.
 */
#include "platform/RunTime.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

AnsiString GetCurrentDir() {
    std::vector<char> buffer(PATH_MAX);
    // getcwd fails with ERANGE when the buffer is too short; doubling retries, and any other error
    // gives an empty string.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return AnsiString(buffer.data());
}

FilePath::FilePath(const QString& path) : m_bytes(QFile::encodeName(path)) {}

QString FilePath::text() const {
    return QFile::decodeName(m_bytes);
}

bool FilePath::hasExactText() const {
    return QFile::encodeName(text()) == m_bytes;
}
