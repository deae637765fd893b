#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Conversion between wide text and the 8-bit code page of the slot files. The environment
// variable PADPROG_CODEPAGE names it as the system knows it (on Linux as iconv does:
// PADPROG_CODEPAGE=CP932 for files made on Japanese Windows; on Windows by its number, 932 or
// CP932); without it the code page is the character set of the user's locale (on Linux
// nl_langinfo(CODESET) after setlocale(LC_ALL, ""), the C/POSIX locale counting as UTF-8; on
// Windows the ANSI code page, GetACP()).
// Conversion never fails: bytes that do not decode become U+FFFD and characters the code page
// cannot encode are written as '?'.
namespace AnsiCodec {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);
// encode(text) written over `into`'s content, in its memory where that suffices: for many short
// texts in a row.
void encode(QStringView text, QByteArray& into);

// Name of the code page in use, as the system knows it (for diagnostics and tests).
QByteArray codePageName();

// Why PADPROG_CODEPAGE cannot be used (a name the system does not know), or nullopt. While it
// cannot, the text is taken as UTF-8; the file calls refuse to go on (see TStrings).
std::optional<QString> settingProblem();

// Reads the setting and the locale's character set again; for tests that change them.
void reset();

} // namespace AnsiCodec
