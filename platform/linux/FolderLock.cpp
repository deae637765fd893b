/*
 * Locks folders with flock on a read-only directory descriptor. OpenLockableFolder opens the
 * folder and returns the owning handle with its device and inode identity; TryLockFolder then
 * takes a shared or exclusive lock on that handle without waiting.
 */
#include "platform/FolderLockOs.h"

#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

struct LockableFolder {
    UniqueFd fd;
};

void CloseLockableFolder::operator()(LockableFolder* folder) const {
    delete folder;
}

std::optional<OpenedLockableFolder> OpenLockableFolder(const FilePath& folder) {
    UniqueFd fd(open(folder.bytes().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!fd.isOpen() || fstat(fd.get(), &status) != 0) {
        return std::nullopt;
    }
    return OpenedLockableFolder{LockableFolderHandle(new LockableFolder{std::move(fd)}),
                                FolderIdentity{status.st_dev, status.st_ino}};
}

LockAttempt TryLockFolder(LockableFolder& folder, LockSharing sharing) {
    const int operation = sharing == LockSharing::Exclusive ? LOCK_EX : LOCK_SH;
    // Non-blocking: a lock held elsewhere gives EWOULDBLOCK, reported as Busy; EINTR retries the
    // call; any other error counts as Unsupported.
    while (flock(folder.fd.get(), operation | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return errno == EWOULDBLOCK ? LockAttempt::Busy : LockAttempt::Unsupported;
        }
    }
    return LockAttempt::Taken;
}
