#include "platform/FolderLock.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

// The folders this process holds the lock of, with the descriptor holding it.
struct HeldFolder {
    dev_t device;
    ino_t inode;
    UniqueFd fd;
    int holders;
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

} // namespace

FolderLock::FolderLock(const FilePath& folder, std::chrono::milliseconds patience) {
    UniqueFd fd(open(folder.bytes().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!fd.isOpen() || fstat(fd.get(), &status) != 0) {
        return;
    }
    const std::lock_guard guard(heldMutex());
    if (const auto held = findHeld(status.st_dev, status.st_ino); held != heldFolders().end()) {
        ++held->holders;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EWOULDBLOCK) {
                return; // the file system takes no locks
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
        heldFolders().push_back({status.st_dev, status.st_ino, std::move(fd), 1});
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
