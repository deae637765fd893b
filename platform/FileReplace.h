#pragma once

// Whole-file reading and writing for the platform's file calls. A file is replaced by writing
// its new content to a temporary file beside it, flushing that to disk and renaming it over the
// file, so that after a crash or a power cut the file is either old or new. The steps that
// change the file system can be watched by a test (SetFileStepHook).

#include "platform/RunTime.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Reads the whole content of a regular file. Throws FileOpenError naming the file when it
// cannot be opened or read, or when it is not a regular file: a named pipe, a device or a
// folder is refused at once, never waited on.
QByteArray ReadFileContent(const FilePath& fileName);

// The new content of one file.
struct FileContent {
    FilePath fileName;
    QByteArray bytes;
};

// A temporary file is named kTemporaryPrefix, the name of the file it replaces, a dot and six
// random characters (".padprog-KeyCode8.txt.a1B2c3"), in that file's folder. The name of the
// file it replaces when `name` (without folder) has that form; nullopt otherwise.
inline constexpr std::string_view kTemporaryPrefix = ".padprog-";
std::optional<QByteArray> TemporaryFileTarget(const QByteArray& name);

// A folder as the file system knows it, whatever path names it; a folder that does not exist
// equals no other.
struct FolderIdentity {
    std::uint64_t device = 0; // the file system's
    std::uint64_t inode = 0;  // the folder's within it
    bool operator==(const FolderIdentity&) const = default;
};
std::optional<FolderIdentity> IdentifyFolder(const FilePath& folder);

// One file of a FileReplace whose new content waits in a temporary file beside it.
struct StagedFile {
    QByteArray target;    // the file replaced (symbolic links followed), as a path
    QByteArray temporary; // the temporary file with the new content, in the target's folder
    QByteArray bytes;     // the new content
};

// Replaces the whole content of several files, creating them if needed, in two steps: the
// constructor writes every new content to a temporary file next to its file and flushes it to
// disk; commit() then puts them in place in the order given, flushing their folders. A failure
// in the constructor leaves every file as it was.
//
// A replace means what a plain write would: a symbolic link is written through (its target is
// replaced, in the target's folder); a file the process may not write is refused, as is one
// that is not a regular file; a file with other hard links, or one that may be written in a
// folder where no file may be created, is written in place by commit() instead (not
// atomically). An existing file keeps its permissions and, where the process may keep it, its
// owner. Errors: FileCreateError naming the file.
class FileReplace {
public:
    explicit FileReplace(std::span<const FileContent> files);
    // Removes the temporary files that were not put in place, except those kept.
    ~FileReplace();
    FileReplace(const FileReplace&) = delete;
    FileReplace& operator=(const FileReplace&) = delete;

    // The files whose new content waits in a temporary file in `folder`, in the order given.
    std::vector<StagedFile> stagedIn(const FolderIdentity& folder) const;
    // From now on the temporary files in `folder` stay when they are not put in place (commit
    // fails or never runs): a record names them, from which the replace is completed later.
    void keepStagedIn(const FolderIdentity& folder);
    // Puts every file in place, in the order given. A failure (a rename refused, which hardly
    // happens) leaves the files before it new and the others old.
    void commit();

private:
    struct Pending;
    std::vector<Pending> m_pending;
};

// FileReplace of `files`, committed at once. A crash while they are put in place can leave
// some new and the others old.
void ReplaceFilesContent(std::span<const FileContent> files);

// ReplaceFilesContent for one file: after a crash at any instant it is old or new.
void ReplaceFileContent(const FilePath& fileName, const QByteArray& bytes);

// What a path names.
enum class PathKind : std::uint8_t {
    Missing, // nothing: no entry of that name
    RegularFile,
    SymbolicLink, // only when links are not followed
    Other,        // a folder, a device, a pipe, ...
    Unknown,      // the system could not tell (a folder on the way may not be searched, ...)
};
enum class Links : std::uint8_t { Follow, DoNotFollow };
// What `path` names, a symbolic link at its end followed or not. Nothing is thrown.
PathKind KindOfPath(const FilePath& path, Links links);

// The three functions below throw FileCreateError naming the file.

// Creates or truncates `fileName`, writes `bytes` and flushes the file and its folder to disk.
// A crash meanwhile can leave the file short; its content must tell whether it is whole.
void WriteFileDurably(const FilePath& fileName, const QByteArray& bytes);

// Renames `from` to `to` (in the same file system) and flushes the folder of `to` to disk.
void RenameFileDurably(const FilePath& from, const FilePath& to);

// Removes `fileName`, when it exists, and flushes its folder to disk.
void RemoveFileDurably(const FilePath& fileName);

// The names in `folder` (without "." and ".."), as the file system holds them; none when it
// cannot be read.
std::vector<QByteArray> FolderEntries(const FilePath& folder);

// For tests that stop a process part-way: `hook` is called with the step's name before each
// step of the functions above that changes the file system (creating, writing, renaming or
// removing a file), and with "wait for lock" when a FolderLock begins to wait for another
// process. An empty hook, the default, is not called. Not for concurrent use with a running
// replace.
void SetFileStepHook(std::function<void(std::string_view step)> hook);

// Calls the hook with `step`: for the platform's file calls.
void FileStep(std::string_view step);
