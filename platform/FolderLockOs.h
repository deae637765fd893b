#pragma once

// The system's side of FolderLock (FolderLock.h): a folder held open for its lock, and one try
// at taking the lock through it. Each system's source defines these.

#include "platform/FileReplace.h"
#include "platform/FolderLock.h"

#include <cstdint>
#include <memory>
#include <optional>

// A folder held open; closing it lets go of the lock taken through it.
struct LockableFolder;
struct CloseLockableFolder {
    void operator()(LockableFolder* folder) const;
};
using LockableFolderHandle = std::unique_ptr<LockableFolder, CloseLockableFolder>;

struct OpenedLockableFolder {
    LockableFolderHandle handle; // never null
    FolderIdentity identity;
};

// Opens `folder` for its lock; nullopt when it cannot (it does not exist, or is no folder).
std::optional<OpenedLockableFolder> OpenLockableFolder(const FilePath& folder);

enum class LockAttempt : std::uint8_t {
    Taken,
    Busy,        // another process holds the lock in a way that excludes the one asked for
    Unsupported, // the file system takes no locks
};

// One try at the lock of `folder`, as `sharing` asks, without waiting.
LockAttempt TryLockFolder(LockableFolder& folder, LockSharing sharing);
