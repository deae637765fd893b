#pragma once

// Whole-file reading and writing for the platform's file calls.

#include "platform/RunTime.h"

#include <QByteArray>
#include <span>

// Reads the whole content of a regular file. Throws FileOpenError naming the file when it
// cannot be opened or read, or when it is not a regular file: a named pipe, a device or a
// folder is refused at once, never waited on.
QByteArray ReadFileContent(const FilePath& fileName);

// The new content of one file.
struct FileContent {
    FilePath fileName;
    QByteArray bytes;
};

// Replaces the whole content of each file, creating it if needed, as one unit: every new
// content is first written to a temporary file next to its file and flushed to disk; only
// then are they put in place, in the order given. A failure before that leaves every file as
// it was; a failure while putting them in place (a rename refused, which hardly happens)
// leaves the files before it new and the others old. Throws FileCreateError naming the file.
//
// A replace means what a plain write would: a symbolic link is written through (its target is
// replaced, in the target's folder); a file the process may not write is refused, as is one
// that is not a regular file; a file with other hard links, or one that may be written in a
// folder where no file may be created, is written in place instead (not atomically). An
// existing file keeps its permissions and, where the process may keep it, its owner.
void ReplaceFilesContent(std::span<const FileContent> files);

// ReplaceFilesContent for one file.
void ReplaceFileContent(const FilePath& fileName, const QByteArray& bytes);
