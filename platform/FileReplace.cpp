#include "platform/FileReplace.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0666; // before the umask, as for any newly created file
constexpr char kTemporarySuffix[] = ".XXXXXX";

[[noreturn]] void fail(const QString& fileName, int error) {
    throw FileCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                              .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
}

mode_t modeFor(const QByteArray& path) {
    struct stat existing {};
    if (stat(path.constData(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return kNewFileMode & ~mask;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

void ReplaceFileContent(const QString& fileName, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(fileName);
    QByteArray temporary = path + kTemporarySuffix;
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(fileName, errno);
    }
    const bool written = fchmod(fd, modeFor(path)) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        unlink(temporary.constData());
        fail(fileName, error);
    }
    if (rename(temporary.constData(), path.constData()) != 0) {
        const int error = errno;
        unlink(temporary.constData());
        fail(fileName, error);
    }
    // Make the rename itself durable.
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
}
