#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// 8-bit text in the system's code page (the locale's character set; see AnsiCodec.h).
using AnsiString = std::string;

// The current working directory as 8-bit text, exactly as the file system names it (on Windows
// as UTF-8, see FilePath); empty when the system cannot give it (the folder was removed).
AnsiString GetCurrentDir();

// Integer to decimal text, without padding.
QString IntToStr(long long value);

// Decimal text to a signed 32-bit integer. Leading blanks and one sign are accepted; anything
// else that is not a decimal digit, an empty text or a value outside the 32-bit range throws
// ConvertError naming the text.
std::int32_t StrToInt(QStringView text);
// StrToInt for text that may well not be a number: nullopt instead of the error.
std::optional<std::int32_t> TryStrToInt(QStringView text);

// Integer to upper-case hexadecimal text of at least `digits` digits (zero-padded).
QString IntToHex(unsigned long long value, int digits);

// Blocks the calling thread for `milliseconds`.
void Sleep(unsigned milliseconds);
// Blocks the calling thread for `milliseconds` in all, the first part of which `work` uses:
// as long as Sleep(milliseconds) when `work` takes less, as long as `work` when it takes more.
void SleepAfterDoing(unsigned milliseconds, const std::function<void()>& work);

// A path as the file calls take it: the file system's own bytes, used exactly as they are, so
// a folder whose name is not valid text in the locale's encoding still names the right files.
// The text form is for messages (bytes that do not decode show as U+FFFD). On Windows, whose
// file system names files in UTF-16, the bytes are the name's UTF-8, whatever the code page.
class FilePath {
public:
    FilePath() = default;
    explicit FilePath(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // A path as Qt names it (a picture compiled into the program, a test's temporary file).
    // Implicit, so that such a name can be handed to any file call as it is.
    FilePath(const QString& path);

    const QByteArray& bytes() const { return m_bytes; }
    QString text() const;
    // True when the text form names the same file, so Qt's own file calls can take it.
    bool hasExactText() const;

    bool operator==(const FilePath&) const = default;

private:
    QByteArray m_bytes;
};

// The path of a file below AppPath, composed the Windows way: AppPath followed by a relative
// path that begins with a backslash ("\log\KeyCode0.txt"). Only the backslashes of the
// relative path become slashes; AppPath is taken exactly as it stands, case included.
FilePath FilePathOf(const AnsiString& appPath, std::string_view relative);
