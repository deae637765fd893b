#include "platform/FolderLock.h"

#include "platform/FileReplace.h"
#include "platform/FolderLockOs.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

// The folders this process holds the lock of, with the handle holding it.
struct HeldFolder {
    FolderIdentity identity;
    LockableFolderHandle handle;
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

std::vector<HeldFolder>::iterator findHeld(const FolderIdentity& identity) {
    std::vector<HeldFolder>& folders = heldFolders();
    return std::find_if(folders.begin(), folders.end(),
                        [&](const HeldFolder& folder) { return folder.identity == identity; });
}

// Takes the lock of the folder open as `handle` as `sharing` asks, waiting up to `patience`.
// False when the file system takes no locks.
bool takeLock(LockableFolder& handle, LockSharing sharing, const FilePath& folder,
              std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool waiting = false;
    for (;;) {
        switch (TryLockFolder(handle, sharing)) {
        case LockAttempt::Taken:
            return true;
        case LockAttempt::Unsupported:
            return false;
        case LockAttempt::Busy:
            break;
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
}

} // namespace

FolderLock::FolderLock(const FilePath& folder, std::chrono::milliseconds patience,
                       LockSharing sharing) {
    std::optional<OpenedLockableFolder> opened = OpenLockableFolder(folder);
    if (!opened) {
        return;
    }
    const bool exclusive = sharing == LockSharing::Exclusive;
    const std::lock_guard guard(heldMutex());
    if (const auto held = findHeld(opened->identity); held != heldFolders().end()) {
        if (exclusive && !held->exclusive) {
            // flock would let go of the shared lock before it takes the exclusive one.
            throw std::logic_error("a folder lock held shared is asked for exclusively");
        }
        ++held->holders;
    } else {
        if (!takeLock(*opened->handle, sharing, folder, patience)) {
            return; // the file system takes no locks
        }
        heldFolders().push_back({opened->identity, std::move(opened->handle), 1, exclusive});
    }
    m_held = true;
    m_folder = opened->identity;
}

FolderLock::~FolderLock() {
    if (!m_held) {
        return;
    }
    const std::lock_guard guard(heldMutex());
    const auto held = findHeld(m_folder);
    if (--held->holders == 0) {
        heldFolders().erase(held); // closing the handle lets go of the lock
    }
}
