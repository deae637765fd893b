#pragma once

// Paths and the system's messages as Windows' wide-character calls take and give them. A
// FilePath holds its path as UTF-8 on Windows, so that every name a user's folder may have
// (Japanese ones on any Windows) survives; the calls take it as UTF-16.

#include "platform/RunTime.h"

#include <QString>
#include <string>
#include <string_view>

// `path` as the wide-character file calls take it.
std::wstring WidePath(const FilePath& path);

// The FilePath of a path a wide-character call gave.
FilePath PathFromWide(std::wstring_view wide);

// The system's text for the error `error` (a GetLastError() value), without the line break it
// ends with.
QString SystemMessage(unsigned long error);
