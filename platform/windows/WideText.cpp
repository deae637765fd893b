/*
 * Converts between a FilePath's UTF-8 bytes and the UTF-16 text that Windows' wide calls use, and
 * turns a GetLastError() code into readable text.
 */
#include "platform/windows/WideText.h"

#include <windows.h>

std::wstring WidePath(const FilePath& path) {
    return QString::fromUtf8(path.bytes()).toStdWString();
}

FilePath PathFromWide(std::wstring_view wide) {
    return FilePath(
        QString::fromWCharArray(wide.data(), static_cast<qsizetype>(wide.size())).toUtf8());
}

QString SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text itself and stores its
    // address through the cast pointer, so it is released with LocalFree below.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // 0 means the system has no text for this code, so only the number is shown.
    if (length == 0) {
        return QStringLiteral("Windows error %1").arg(error);
    }
    const QString message = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
    LocalFree(text);
    return message;
}
