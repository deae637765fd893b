#pragma once

// What the platform's file calls (FileReplace.h) share with each system's source of them: their
// messages and the form of a temporary file's name.

#include "platform/RunTime.h"

#include <QString>

// The end of a temporary file's name: a dot and six random characters, which replace the Xs.
inline constexpr char kTemporarySuffix[] = ".XXXXXX";

// Throw FileCreateError ("Cannot create file", "Cannot remove file") or FileOpenError ("Cannot
// open file") naming `fileName`, followed by `reason`.
[[noreturn]] void FailCreate(const FilePath& fileName, const QString& reason);
[[noreturn]] void FailRemove(const FilePath& fileName, const QString& reason);
[[noreturn]] void FailOpen(const FilePath& fileName, const QString& reason);

// The reason given for a file that is not a regular one (a folder, a device, a pipe).
const QString& NotRegularReason();
