#include "platform/FolderLockOs.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

// Windows locks byte ranges of files, not folders: the lock is taken on the first byte of a
// hidden file in the folder, made at the first lock and left there (removing it would let two
// processes lock two files of the same name). A folder where that file can be neither made nor
// opened takes no locks.
namespace {

constexpr wchar_t kLockFileName[] = L"\\.padprog-lock";
constexpr DWORD kLockedBytes = 1;

} // namespace

struct LockableFolder {
    UniqueHandle lockFile;
};

void CloseLockableFolder::operator()(LockableFolder* folder) const {
    delete folder;
}

std::optional<OpenedLockableFolder> OpenLockableFolder(const FilePath& folder) {
    const std::optional<FolderIdentity> identity = IdentifyFolder(folder);
    if (!identity) {
        return std::nullopt;
    }
    const std::wstring lockFile = WidePath(folder) + kLockFileName;
    UniqueHandle handle(CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!handle.isOpen()) {
        // A folder closed to new files: a lock file made before still locks.
        handle = UniqueHandle(CreateFileW(lockFile.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    }
    return OpenedLockableFolder{LockableFolderHandle(new LockableFolder{std::move(handle)}),
                                *identity};
}

LockAttempt TryLockFolder(LockableFolder& folder, LockSharing sharing) {
    if (!folder.lockFile.isOpen()) {
        return LockAttempt::Unsupported;
    }
    const DWORD mode = sharing == LockSharing::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    OVERLAPPED start{};
    if (LockFileEx(folder.lockFile.get(), mode | LOCKFILE_FAIL_IMMEDIATELY, 0, kLockedBytes, 0,
                   &start)) {
        return LockAttempt::Taken;
    }
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockAttempt::Busy
                                                                      : LockAttempt::Unsupported;
}
