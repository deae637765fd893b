#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Conversion between wide text and the system's 8-bit code page. On Linux the code page is
// the character set of the locale (nl_langinfo(CODESET) after setlocale(LC_ALL, "")); the
// C/POSIX locale counts as UTF-8. Conversion never fails: bytes that do not decode become
// U+FFFD and characters the code page cannot encode are written as '?'.
namespace AnsiCodec {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);

// Name of the code page in use, as iconv knows it (for diagnostics and tests).
QByteArray codePageName();

// Re-reads the locale's character set; for tests that switch locales.
void reset();

} // namespace AnsiCodec
