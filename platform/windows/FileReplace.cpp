#include "platform/FileReplace.h"
#include "platform/FileReplaceOs.h"

#include "platform/Errors.h"
#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <QRandomGenerator>
#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kReadChunk = 64 * 1024;
constexpr int kTemporaryNameTries = 100;
// The rename is on the disk when MoveFileExW returns: no folder to flush, as on other systems.
constexpr DWORD kDurableReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
constexpr char kRandomCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QString systemReason(DWORD error) {
    return SystemMessage(error);
}

QString lastReason() {
    return systemReason(GetLastError());
}

// Opens `path` as CreateFileW does; readers and writers share every file with the others, and
// with a rename or removal that replaces it.
UniqueHandle openFile(const QByteArray& path, DWORD access, DWORD disposition, DWORD flags = 0) {
    return UniqueHandle(CreateFileW(WidePath(FilePath(path)).c_str(), access, kShareAll, nullptr,
                                    disposition, flags | FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Writes all of `bytes` at the start of the open file.
bool writeAll(HANDLE file, const QByteArray& bytes) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<qsizetype>(left, MAXDWORD));
        if (!WriteFile(file, data, chunk, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Writes `bytes` as the whole content of the open file and flushes it to disk.
bool writeWhole(HANDLE file, const QByteArray& bytes) {
    return writeAll(file, bytes) && SetEndOfFile(file) && FlushFileBuffers(file);
}

qsizetype lastSeparator(const QByteArray& path) {
    return std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype separator = lastSeparator(path);
    if (separator < 0) {
        return QByteArray(".");
    }
    // "C:\" and "\" are folders of their own; "C:\log" is in "C:\".
    const bool atRoot = separator == 0 || (separator == 2 && path[1] == ':');
    return path.left(atRoot ? separator + 1 : separator);
}

QByteArray baseNameOf(const QByteArray& path) {
    return path.mid(lastSeparator(path) + 1);
}

QByteArray inFolder(const QByteArray& folder, const QByteArray& name) {
    const bool separated = folder.endsWith('/') || folder.endsWith('\\');
    return separated ? folder + name : folder + '\\' + name;
}

// The file a write to `fileName` lands in: a symbolic link (or junction on the way) is
// followed to the file it names, which must exist; any other path is taken as it is.
QByteArray followLinks(const FilePath& fileName) {
    const DWORD attributes = GetFileAttributesW(WidePath(fileName).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return fileName.bytes();
    }
    const UniqueHandle file =
        openFile(fileName.bytes(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!file.isOpen()) {
        FailCreate(fileName, lastReason());
    }
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(file.get(), target.data(), static_cast<DWORD>(target.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            FailCreate(fileName, lastReason());
        }
        if (length < target.size()) {
            target.resize(length);
            return PathFromWide(target).bytes();
        }
        target.resize(length);
    }
}

// A name for a temporary file beside `target`, with six random characters.
QByteArray temporaryNameFor(const QByteArray& target) {
    QByteArray name =
        QByteArray(kTemporaryPrefix.data(), static_cast<qsizetype>(kTemporaryPrefix.size())) +
        baseNameOf(target) + kTemporarySuffix;
    QRandomGenerator* random = QRandomGenerator::system();
    const qsizetype randomStart = name.size() - (qsizetype{sizeof kTemporarySuffix} - 2);
    for (qsizetype i = randomStart; i < name.size(); ++i) {
        name[i] = kRandomCharacters[random->bounded(int{sizeof kRandomCharacters} - 1)];
    }
    return inFolder(folderOf(target), name);
}

BY_HANDLE_FILE_INFORMATION informationOf(HANDLE file, const FilePath& fileName) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        FailCreate(fileName, lastReason());
    }
    return information;
}

bool isFolder(const QByteArray& path) {
    const DWORD attributes = GetFileAttributesW(WidePath(FilePath(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isRegular(HANDLE file, DWORD attributes) {
    return GetFileType(file) == FILE_TYPE_DISK && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

// One file of a replace, between preparing and putting it in place.
struct FileReplace::Pending {
    const FileContent* content = nullptr;
    QByteArray target;     // the file written, links followed
    UniqueHandle existing; // the existing file, open for writing, when it is written in place
    QByteArray temporary;  // the new content's temporary file while it is not in place
    std::optional<FolderIdentity> folder; // the temporary file's folder
    bool inPlace = false;                 // written in place instead of through a temporary
    bool kept = false;                    // the temporary file stays when not put in place

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    // Also when the replace fails while preparing.
    ~Pending() {
        if (!temporary.isEmpty() && !kept) {
            DeleteFileW(WidePath(FilePath(temporary)).c_str());
        }
    }

    // Writes the new content to a temporary file beside the target, or decides to write in
    // place.
    void prepare();
    void writeInPlace() const;
    void putInPlace();
};

void FileReplace::Pending::prepare() {
    const FilePath& fileName = content->fileName;
    target = followLinks(fileName);
    if (isFolder(target)) {
        FailCreate(fileName, NotRegularReason());
    }
    // Opening the existing file for writing asks exactly what a plain write would.
    existing = openFile(target, GENERIC_WRITE, OPEN_EXISTING);
    if (existing.isOpen()) {
        const BY_HANDLE_FILE_INFORMATION information = informationOf(existing.get(), fileName);
        if (!isRegular(existing.get(), information.dwFileAttributes)) {
            FailCreate(fileName, NotRegularReason());
        }
        if (information.nNumberOfLinks > 1) {
            inPlace = true; // a rename would part the file from its other names
            return;
        }
    } else if (!isMissing(GetLastError())) {
        FailCreate(fileName, lastReason());
    }

    FileStep("create temporary");
    UniqueHandle file;
    for (int attempt = 0; attempt < kTemporaryNameTries && !file.isOpen(); ++attempt) {
        temporary = temporaryNameFor(target);
        file = openFile(temporary, GENERIC_WRITE, CREATE_NEW);
        if (!file.isOpen() && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (!file.isOpen()) {
        const DWORD error = GetLastError();
        temporary.clear();
        if (existing.isOpen() && error == ERROR_ACCESS_DENIED) {
            inPlace = true; // the folder is closed to new files, the file may be written
            return;
        }
        FailCreate(fileName, systemReason(error));
    }
    // The existing file is replaced by a rename, which a handle open on it would refuse.
    existing.closeNow();
    folder = IdentifyFolder(FilePath(folderOf(target)));
    FileStep("write temporary");
    const bool written = writeWhole(file.get(), content->bytes);
    const DWORD error = GetLastError();
    if (!file.closeNow() || !written) {
        FailCreate(fileName, systemReason(written ? GetLastError() : error));
    }
}

void FileReplace::Pending::writeInPlace() const {
    FileStep("write in place");
    if (!writeWhole(existing.get(), content->bytes)) {
        FailCreate(content->fileName, lastReason());
    }
}

void FileReplace::Pending::putInPlace() {
    if (inPlace) {
        writeInPlace();
        return;
    }
    FileStep("rename");
    if (!MoveFileExW(WidePath(FilePath(temporary)).c_str(), WidePath(FilePath(target)).c_str(),
                     kDurableReplace)) {
        FailCreate(content->fileName, lastReason());
    }
    temporary.clear();
}

QByteArray ReadFileContent(const FilePath& fileName) {
    const UniqueHandle file = openFile(fileName.bytes(), GENERIC_READ, OPEN_EXISTING);
    if (!file.isOpen()) {
        // Windows opens a folder only when asked for one, and refuses it as access denied.
        const DWORD error = GetLastError();
        FailOpen(fileName, isFolder(fileName.bytes()) ? NotRegularReason() : systemReason(error));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) {
        FailOpen(fileName, lastReason());
    }
    if (!isRegular(file.get(), information.dwFileAttributes)) {
        FailOpen(fileName, NotRegularReason());
    }
    QByteArray bytes;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk.data(), kReadChunk, &got, nullptr)) {
            throw FileOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(fileName.text(), lastReason()));
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(chunk.data(), static_cast<qsizetype>(got));
    }
}

PathKind KindOfPath(const FilePath& path, Links links) {
    WIN32_FILE_ATTRIBUTE_DATA status{};
    if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &status)) {
        return isMissing(GetLastError()) ? PathKind::Missing : PathKind::Unknown;
    }
    DWORD attributes = status.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (links == Links::DoNotFollow) {
            return PathKind::SymbolicLink;
        }
        const UniqueHandle file =
            openFile(path.bytes(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
        BY_HANDLE_FILE_INFORMATION information{};
        if (!file.isOpen()) {
            return isMissing(GetLastError()) ? PathKind::Missing : PathKind::Unknown;
        }
        if (!GetFileInformationByHandle(file.get(), &information)) {
            return PathKind::Unknown;
        }
        attributes = information.dwFileAttributes;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Other : PathKind::RegularFile;
}

std::optional<FolderIdentity> IdentifyFolder(const FilePath& folder) {
    const UniqueHandle file =
        openFile(folder.bytes(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.isOpen() || !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::nullopt;
    }
    return FolderIdentity{information.dwVolumeSerialNumber,
                          (std::uint64_t{information.nFileIndexHigh} << 32U) |
                              information.nFileIndexLow};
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
    UniqueHandle file = openFile(fileName.bytes(), GENERIC_WRITE, OPEN_ALWAYS);
    if (!file.isOpen()) {
        FailCreate(fileName, lastReason());
    }
    FileStep("write file");
    const bool written = writeWhole(file.get(), bytes);
    const DWORD error = GetLastError();
    if (!file.closeNow() || !written) {
        FailCreate(fileName, systemReason(written ? GetLastError() : error));
    }
}

void RenameFileDurably(const FilePath& from, const FilePath& to) {
    FileStep("rename");
    if (!MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), kDurableReplace)) {
        FailCreate(to, lastReason());
    }
}

void RemoveFileDurably(const FilePath& fileName) {
    FileStep("remove");
    if (!DeleteFileW(WidePath(fileName).c_str()) && !isMissing(GetLastError())) {
        FailRemove(fileName, lastReason());
    }
}

std::vector<QByteArray> FolderEntries(const FilePath& folder) {
    std::vector<QByteArray> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileW(WidePath(FilePath(inFolder(folder.bytes(), "*"))).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const QByteArray name = PathFromWide(entry.cFileName).bytes();
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}
