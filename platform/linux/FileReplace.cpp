#include "platform/FileReplace.h"
#include "platform/FileReplaceOs.h"

#include "platform/Errors.h"
#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr mode_t kNewFileMode = 0666; // before the umask, as for any newly created file
constexpr mode_t kPermissionBits = 07777;
constexpr int kMaxLinkHops = 40; // as many as the kernel follows
constexpr std::size_t kReadChunk = 64 * 1024;

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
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
            FailCreate(fileName, systemReason(errno));
        }
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    FailCreate(fileName, systemReason(ELOOP));
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return kNewFileMode & ~mask;
}

QByteArray baseNameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

// Makes the names in the folder of `path` (created, renamed, removed) durable; the reason when
// the folder could not be flushed, empty otherwise. A folder that cannot be opened for reading,
// or whose file system does not flush folders (EINVAL), is left to the file system.
QString syncFolderOf(const QByteArray& path) {
    UniqueFd folder(open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen() || fsync(folder.get()) == 0 || errno == EINVAL) {
        return {};
    }
    const int error = errno;
    return QStringLiteral("Its folder \"%1\" could not be written to disk, so after a crash or a "
                          "power cut the change may be lost: %2")
        .arg(FilePath(folderOf(path)).text(), systemReason(error));
}

// syncFolderOf(path), throwing FileCreateError naming `fileName` (which leads to `path`) when
// it fails.
void syncFolderOrFail(const QByteArray& path, const FilePath& fileName) {
    if (const QString failure = syncFolderOf(path); !failure.isEmpty()) {
        FailCreate(fileName, failure);
    }
}

} // namespace

// One file of a replace, between preparing and putting it in place.
struct FileReplace::Pending {
    const FileContent* content = nullptr;
    QByteArray target;    // the file written, links followed
    UniqueFd existing;    // the existing file, open for writing; closed when there is none
    QByteArray temporary; // the new content's temporary file while it is not in place
    std::optional<FolderIdentity> folder; // the temporary file's folder
    bool inPlace = false;                 // written in place instead of through a temporary
    bool kept = false;                    // the temporary file stays when not put in place

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    // Also when the replace fails while preparing.
    ~Pending() {
        if (!temporary.isEmpty() && !kept) {
            unlink(temporary.constData());
        }
    }

    // Writes the new content to a temporary file beside the target, or decides to write in
    // place.
    void prepare();
    void writeInPlace() const;
    void putInPlace();
};

void FileReplace::Pending::prepare() {
    Pending& pending = *this;
    const FilePath& fileName = pending.content->fileName;
    pending.target = followLinks(fileName);
    // Opening the existing file for writing asks exactly what a plain write would.
    pending.existing =
        UniqueFd(open(pending.target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat existing {};
    if (pending.existing.isOpen()) {
        if (fstat(pending.existing.get(), &existing) != 0) {
            FailCreate(fileName, systemReason(errno));
        }
        if (!S_ISREG(existing.st_mode)) {
            FailCreate(fileName, NotRegularReason());
        }
        if (existing.st_nlink > 1) {
            pending.inPlace = true; // a rename would part the file from its other names
            return;
        }
    } else if (errno != ENOENT) {
        FailCreate(fileName, systemReason(errno));
    }

    const QByteArray folder = folderOf(pending.target);
    QByteArray temporary =
        folder + '/' +
        QByteArray(kTemporaryPrefix.data(), static_cast<qsizetype>(kTemporaryPrefix.size())) +
        baseNameOf(pending.target) + kTemporarySuffix;
    FileStep("create temporary");
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.isOpen()) {
        if (pending.existing.isOpen() && (errno == EACCES || errno == EPERM)) {
            pending.inPlace = true; // the folder is closed to new files, the file may be written
            return;
        }
        FailCreate(fileName, systemReason(errno));
    }
    pending.temporary = temporary;
    pending.folder = IdentifyFolder(FilePath(folder));
    const mode_t mode =
        pending.existing.isOpen() ? existing.st_mode & kPermissionBits : newFileMode();
    if (pending.existing.isOpen()) {
        // Keeps the owner where the process may (as root); elsewhere it already is the owner.
        [[maybe_unused]] const int kept = fchown(fd.get(), existing.st_uid, existing.st_gid);
    }
    FileStep("write temporary");
    const bool written = fchmod(fd.get(), mode) == 0 &&
                         writeAllAt(fd.get(), pending.content->bytes, 0) && fsync(fd.get()) == 0;
    const int error = errno;
    if (!fd.closeNow() || !written) {
        FailCreate(fileName, systemReason(written ? errno : error));
    }
}

void FileReplace::Pending::writeInPlace() const {
    const Pending& pending = *this;
    const int fd = pending.existing.get();
    const QByteArray& bytes = pending.content->bytes;
    FileStep("write in place");
    // Space is claimed before the old content is touched, where the file system can.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 && bytes.size() > 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        FailCreate(pending.content->fileName, systemReason(errno));
    }
    if (!writeAllAt(fd, bytes, 0) || ftruncate(fd, bytes.size()) != 0 || fsync(fd) != 0) {
        FailCreate(pending.content->fileName, systemReason(errno));
    }
}

void FileReplace::Pending::putInPlace() {
    Pending& pending = *this;
    if (pending.inPlace) {
        writeInPlace();
        return;
    }
    FileStep("rename");
    if (rename(pending.temporary.constData(), pending.target.constData()) != 0) {
        FailCreate(pending.content->fileName, systemReason(errno));
    }
    pending.temporary.clear();
    syncFolderOrFail(pending.target, pending.content->fileName);
}

QByteArray ReadFileContent(const FilePath& fileName) {
    UniqueFd fd(open(fileName.bytes().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.isOpen()) {
        FailOpen(fileName, systemReason(errno));
    }
    struct stat status {};
    if (fstat(fd.get(), &status) != 0) {
        FailOpen(fileName, systemReason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        FailOpen(fileName, NotRegularReason());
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

PathKind KindOfPath(const FilePath& path, Links links) {
    struct stat status {};
    const int result = links == Links::Follow ? stat(path.bytes().constData(), &status)
                                              : lstat(path.bytes().constData(), &status);
    if (result != 0) {
        return errno == ENOENT ? PathKind::Missing : PathKind::Unknown;
    }
    if (S_ISREG(status.st_mode)) {
        return PathKind::RegularFile;
    }
    return S_ISLNK(status.st_mode) ? PathKind::SymbolicLink : PathKind::Other;
}

std::optional<FolderIdentity> IdentifyFolder(const FilePath& folder) {
    struct stat status {};
    if (stat(folder.bytes().constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return FolderIdentity{status.st_dev, status.st_ino};
}

FileReplace::FileReplace(std::span<const FileContent> files) : m_pending(files.size()) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        m_pending[i].content = &files[i];
        m_pending[i].prepare();
    }
}

FileReplace::~FileReplace() = default;

std::vector<StagedFile> FileReplace::stagedIn(const FolderIdentity& folder) const {
    std::vector<StagedFile> staged;
    for (const Pending& pending : m_pending) {
        if (!pending.temporary.isEmpty() && pending.folder == folder) {
            staged.push_back({pending.target, pending.temporary, pending.content->bytes});
        }
    }
    return staged;
}

void FileReplace::keepStagedIn(const FolderIdentity& folder) {
    for (Pending& pending : m_pending) {
        pending.kept = pending.kept || pending.folder == folder;
    }
}

void FileReplace::commit() {
    for (Pending& pending : m_pending) {
        pending.putInPlace();
    }
}

void WriteFileDurably(const FilePath& fileName, const QByteArray& bytes) {
    FileStep("create file");
    UniqueFd fd(
        open(fileName.bytes().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode));
    if (!fd.isOpen()) {
        FailCreate(fileName, systemReason(errno));
    }
    FileStep("write file");
    const bool written = writeAllAt(fd.get(), bytes, 0) && fsync(fd.get()) == 0;
    const int error = errno;
    if (!fd.closeNow() || !written) {
        FailCreate(fileName, systemReason(written ? errno : error));
    }
    syncFolderOrFail(fileName.bytes(), fileName);
}

void RenameFileDurably(const FilePath& from, const FilePath& to) {
    FileStep("rename");
    if (rename(from.bytes().constData(), to.bytes().constData()) != 0) {
        FailCreate(to, systemReason(errno));
    }
    syncFolderOrFail(to.bytes(), to);
}

void RemoveFileDurably(const FilePath& fileName) {
    FileStep("remove");
    if (unlink(fileName.bytes().constData()) != 0) {
        if (errno == ENOENT) {
            return;
        }
        FailRemove(fileName, systemReason(errno));
    }
    if (const QString failure = syncFolderOf(fileName.bytes()); !failure.isEmpty()) {
        FailRemove(fileName, failure);
    }
}

std::vector<QByteArray> FolderEntries(const FilePath& folder) {
    std::vector<QByteArray> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.bytes().constData()),
                                                      closedir);
    if (!entries) {
        return names;
    }
    while (const dirent* entry = readdir(entries.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return names;
}
