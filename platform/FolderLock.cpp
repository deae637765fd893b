#include "platform/FolderLock.h"

#include "platform/FileReplace.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

// The folders this process holds the lock of, with the descriptor holding it.
struct HeldFolder {
    dev_t device;
    ino_t inode;
    UniqueFd fd;
    int holders;
    bool exclusive;
};

std::mutex& heldMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<HeldFolder>& heldFolders() {
    static std::vector<HeldFolder> folders;
    return folders;
}

std::vector<HeldFolder>::iterator findHeld(dev_t device, ino_t inode) {
    std::vector<HeldFolder>& folders = heldFolders();
    return std::find_if(folders.begin(), folders.end(), [&](const HeldFolder& folder) {
        return folder.device == device && folder.inode == inode;
    });
}

// Takes the lock of the folder open as `fd` in the way `operation` (LOCK_EX, LOCK_SH) asks,
// waiting up to `patience`. False when the file system takes no locks.
bool takeLock(int fd, int operation, const FilePath& folder, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool waiting = false;
    while (flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return false;
        }
        if (!std::exchange(waiting, true)) {
            FileStep("wait for lock");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw FolderBusyError(
                QStringLiteral("Another program (padprog or padprog-cli) is working in \"%1\" "
                               "and has not finished within %2 s. Try again when it has.")
                    .arg(folder.text())
                    .arg(std::chrono::duration<double>(patience).count()));
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

} // namespace

FolderLock::FolderLock(const FilePath& folder, std::chrono::milliseconds patience,
                       LockSharing sharing) {
    UniqueFd fd(open(folder.bytes().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!fd.isOpen() || fstat(fd.get(), &status) != 0) {
        return;
    }
    const bool exclusive = sharing == LockSharing::Exclusive;
    const std::lock_guard guard(heldMutex());
    if (const auto held = findHeld(status.st_dev, status.st_ino); held != heldFolders().end()) {
        if (exclusive && !held->exclusive) {
            // flock would let go of the shared lock before it takes the exclusive one.
            throw std::logic_error("a folder lock held shared is asked for exclusively");
        }
        ++held->holders;
    } else {
        if (!takeLock(fd.get(), exclusive ? LOCK_EX : LOCK_SH, folder, patience)) {
            return; // the file system takes no locks
        }
        heldFolders().push_back({status.st_dev, status.st_ino, std::move(fd), 1, exclusive});
    }
    m_held = true;
    m_device = status.st_dev;
    m_inode = status.st_ino;
}

FolderLock::~FolderLock() {
    if (!m_held) {
        return;
    }
    const std::lock_guard guard(heldMutex());
    const auto held = findHeld(m_device, m_inode);
    if (--held->holders == 0) {
        heldFolders().erase(held); // closing the descriptor lets go of the lock
    }
}
