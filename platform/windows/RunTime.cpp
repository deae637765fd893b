/*
 * Windows side of the run-time helpers: the current directory is read through the wide-character
 * call and turned into UTF-8 bytes, and FilePath keeps a path as UTF-8 bytes and shows it as text.
 */
#include "platform/RunTime.h"

#include "platform/windows/WideText.h"

#include <windows.h>

AnsiString GetCurrentDir() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            return {};
        }
        // A result below the buffer's size is the path's length without its terminating zero. A
        // larger one is the size needed: 300 characters give 301, the buffer grows to 301, and the
        // next call returns 300.
        if (length < buffer.size()) {
            buffer.resize(length);
            return PathFromWide(buffer).bytes().toStdString();
        }
        buffer.resize(length); // the size asked for, the terminating zero included
    }
}

FilePath::FilePath(const QString& path) : m_bytes(path.toUtf8()) {}

QString FilePath::text() const {
    return QString::fromUtf8(m_bytes);
}

// Bytes that are not valid UTF-8 decode with replacement characters, so encoding them again no
// longer gives the same bytes.
bool FilePath::hasExactText() const {
    return text().toUtf8() == m_bytes;
}
