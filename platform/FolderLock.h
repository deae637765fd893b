#pragma once

// The lock that the programs working on one folder take before they change what it holds, or
// read what must not change meanwhile: the system's lock of the folder itself (on Linux
// flock(2)), so no file is added for it; Windows locks only files, so there it is the lock of a
// hidden file .padprog-lock in the folder. Those that change the folder hold it alone
// (exclusive); those that only read may hold it together (shared). The system lets go of it
// when the process ends, however it ends.

#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/RunTime.h"

#include <chrono>

// Another process held the lock for longer than the caller would wait.
class FolderBusyError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

enum class LockSharing { Exclusive, Shared };

class FolderLock {
public:
    // Takes the lock of `folder`, waiting up to `patience` while another process holds it in a
    // way that excludes `sharing`; throws FolderBusyError naming the folder when it still does
    // then. A folder that does not exist, or whose file system takes no locks, gives a lock that
    // is not held: the caller goes on without one, as before locks existed. A process that holds
    // the lock already (another FolderLock of the same folder) holds it once more, without
    // waiting; it must not ask for it exclusively while it holds it only shared (std::logic_error).
    FolderLock(const FilePath& folder, std::chrono::milliseconds patience,
               LockSharing sharing = LockSharing::Exclusive);
    // Lets go of the lock when no other FolderLock of this process holds it.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }

private:
    bool m_held = false;
    FolderIdentity m_folder;
};
