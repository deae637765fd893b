#pragma once

// The system's side of AnsiCodec (AnsiCodec.h): converting with a code page the system knows,
// and the character set of the user's locale. Each system's source defines these.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace AnsiCodec {

// What a character that the code page cannot encode is written as.
inline constexpr char kUnencodable = '?';

// The conversions of one code page, opened once for the run and kept at the same address; they
// may be used from any thread.
struct CodePageConverters;

// The conversions of the code page `name` (as the system names it: "CP932", "ISO-8859-1"),
// opened at the first call for that name; nullptr when the system does not know it.
const CodePageConverters* OpenCodePage(const QByteArray& name);

// The text of `bytes` in the code page; bytes that do not decode become U+FFFD.
QString DecodeWith(const CodePageConverters& converters, QByteArrayView bytes);

// Appends the code page's bytes for `text` to `output`; a character the code page cannot
// encode (a lone surrogate too) becomes kUnencodable.
void EncodeWith(const CodePageConverters& converters, QStringView text, QByteArray& output);

// What the system takes as a code page's name, for the message about a name it does not know.
QString KnownCodePagesHint();

// The character set of the user's locale, as the system names it; empty when it names none.
QByteArray LocaleCodePageName();

} // namespace AnsiCodec
