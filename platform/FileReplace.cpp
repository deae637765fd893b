#include "platform/FileReplace.h"

#include "platform/Errors.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr mode_t kNewFileMode = 0666; // before the umask, as for any newly created file
constexpr mode_t kPermissionBits = 07777;
constexpr char kTemporarySuffix[] = ".XXXXXX";
constexpr int kMaxLinkHops = 40; // as many as the kernel follows
constexpr std::size_t kReadChunk = 64 * 1024;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void failCreate(const FilePath& fileName, const QString& reason) {
    throw FileCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(fileName.text(), reason));
}

[[noreturn]] void failOpen(const FilePath& fileName, const QString& reason) {
    throw FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName.text(), reason));
}

const QString& notRegular() {
    static const QString reason = QStringLiteral("It is not a regular file.");
    return reason;
}

bool writeAllAt(int fd, const QByteArray& bytes, off_t offset) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = pwrite(fd, data, static_cast<size_t>(left), offset);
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
        offset += written;
    }
    return true;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// The file a write to `fileName` lands in: symbolic links followed to their end, which need
// not exist yet.
QByteArray followLinks(const FilePath& fileName) {
    QByteArray path = fileName.bytes();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat link {};
        if (lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return path;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.constData(), target.data(), target.size());
        if (length < 0) {
            failCreate(fileName, systemReason(errno));
        }
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    failCreate(fileName, systemReason(ELOOP));
}

// One file of a replace, between preparing and putting it in place.
struct PendingWrite {
    const FileContent* content = nullptr;
    QByteArray target;    // the file written, links followed
    UniqueFd existing;    // the existing file, open for writing; closed when there is none
    QByteArray temporary; // the new content's temporary file; empty when written in place

    ~PendingWrite() {
        if (!temporary.isEmpty()) {
            unlink(temporary.constData());
        }
    }
};

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return kNewFileMode & ~mask;
}

// Writes the new content to a temporary file beside the target, or decides to write in place.
void prepare(PendingWrite& pending) {
    const FilePath& fileName = pending.content->fileName;
    pending.target = followLinks(fileName);
    // Opening the existing file for writing asks exactly what a plain write would.
    pending.existing =
        UniqueFd(open(pending.target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat existing {};
    if (pending.existing.isOpen()) {
        if (fstat(pending.existing.get(), &existing) != 0) {
            failCreate(fileName, systemReason(errno));
        }
        if (!S_ISREG(existing.st_mode)) {
            failCreate(fileName, notRegular());
        }
        if (existing.st_nlink > 1) {
            return; // a rename would part the file from its other names
        }
    } else if (errno != ENOENT) {
        failCreate(fileName, systemReason(errno));
    }

    QByteArray temporary = pending.target + kTemporarySuffix;
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.isOpen()) {
        if (pending.existing.isOpen() && (errno == EACCES || errno == EPERM)) {
            return; // the folder is closed to new files, the file itself may be written
        }
        failCreate(fileName, systemReason(errno));
    }
    pending.temporary = temporary;
    const mode_t mode =
        pending.existing.isOpen() ? existing.st_mode & kPermissionBits : newFileMode();
    if (pending.existing.isOpen()) {
        // Keeps the owner where the process may (as root); elsewhere it already is the owner.
        [[maybe_unused]] const int kept = fchown(fd.get(), existing.st_uid, existing.st_gid);
    }
    const bool written = fchmod(fd.get(), mode) == 0 &&
                         writeAllAt(fd.get(), pending.content->bytes, 0) && fsync(fd.get()) == 0;
    const int error = errno;
    if (!fd.closeNow() || !written) {
        failCreate(fileName, systemReason(written ? errno : error));
    }
}

void writeInPlace(const PendingWrite& pending) {
    const int fd = pending.existing.get();
    const QByteArray& bytes = pending.content->bytes;
    // Space is claimed before the old content is touched, where the file system can.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 && bytes.size() > 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        failCreate(pending.content->fileName, systemReason(errno));
    }
    if (!writeAllAt(fd, bytes, 0) || ftruncate(fd, bytes.size()) != 0 || fsync(fd) != 0) {
        failCreate(pending.content->fileName, systemReason(errno));
    }
}

void putInPlace(PendingWrite& pending) {
    if (pending.temporary.isEmpty()) {
        writeInPlace(pending);
        return;
    }
    if (rename(pending.temporary.constData(), pending.target.constData()) != 0) {
        failCreate(pending.content->fileName, systemReason(errno));
    }
    pending.temporary.clear();
    // Makes the rename itself durable.
    UniqueFd folder(open(folderOf(pending.target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen()) {
        fsync(folder.get());
    }
}

} // namespace

QByteArray ReadFileContent(const FilePath& fileName) {
    UniqueFd fd(open(fileName.bytes().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.isOpen()) {
        failOpen(fileName, systemReason(errno));
    }
    struct stat status {};
    if (fstat(fd.get(), &status) != 0) {
        failOpen(fileName, systemReason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        failOpen(fileName, notRegular());
    }
    QByteArray bytes;
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                    .arg(fileName.text(), systemReason(errno)));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(chunk, got);
    }
}

void ReplaceFilesContent(std::span<const FileContent> files) {
    std::vector<PendingWrite> pending(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        pending[i].content = &files[i];
        prepare(pending[i]);
    }
    for (PendingWrite& write : pending) {
        putInPlace(write);
    }
}

void ReplaceFileContent(const FilePath& fileName, const QByteArray& bytes) {
    const FileContent file{fileName, bytes};
    ReplaceFilesContent(std::span(&file, 1));
}
