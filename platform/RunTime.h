#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>

// 8-bit text in the system's code page (the locale's character set; see AnsiCodec.h).
using AnsiString = std::string;

// The current working directory as 8-bit text, exactly as the file system names it.
AnsiString GetCurrentDir();

// Integer to decimal text, without padding.
QString IntToStr(long long value);

// Decimal text to a signed 32-bit integer. Leading blanks and one sign are accepted; anything
// else that is not a decimal digit, an empty text or a value outside the 32-bit range throws
// ConvertError naming the text.
std::int32_t StrToInt(QStringView text);

// Integer to upper-case hexadecimal text of at least `digits` digits (zero-padded).
QString IntToHex(unsigned long long value, int digits);

// Blocks the calling thread for `milliseconds`.
void Sleep(unsigned milliseconds);

// Turns a path composed the Windows way (AppPath followed by "\log\KeyCode0.txt") into the
// path handed to the file calls: backslashes become slashes, the text is decoded from the
// file system's encoding, and case is kept exactly.
QString FilePathOf(const AnsiString& composedPath);
