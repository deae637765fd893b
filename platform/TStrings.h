#pragma once

#include "platform/RunTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The encoding a text file was read in, and is written back in.
enum class TextEncoding {
    Ansi,    // the system's code page, no byte-order mark
    Utf8,    // UTF-8 with its byte-order mark
    Utf16LE, // UTF-16 little-endian with its byte-order mark
    Utf16BE, // UTF-16 big-endian with its byte-order mark
};

// A list of text lines, as kept by a memo.
//
// File form: a leading byte-order mark selects UTF-8 or UTF-16 (LE or BE); without one the
// text is in the slot files' code page (see AnsiCodec). CR LF, a lone LF or a lone CR ends a
// line; the last line needs no line break; an empty file is no lines. Everything after the
// byte-order mark is text, a second U+FEFF included; bytes that do not decode, a character cut
// off by the end of the file among them, become U+FFFD. Writing puts CR LF after every line,
// in the encoding the list was last loaded with (the code page for a list never loaded), and
// replaces the file atomically (see ReplaceFileContent).
//
// Errors: LoadFromFile throws FileOpenError and SaveToFile throws FileCreateError, both naming
// the file; only a regular file is read (a named pipe or a device is refused without waiting
// on it). An index out of range throws std::out_of_range.
class TStrings {
public:
    int Count() const { return static_cast<int>(m_lines.size()); }
    const QString& Strings(int index) const;
    void Put(int index, const QString& line);
    void Add(const QString& line);
    void Delete(int index);
    void Clear();
    const QStringList& lines() const { return m_lines; }
    void Assign(const QStringList& lines);

    void LoadFromFile(const FilePath& fileName);
    void SaveToFile(const FilePath& fileName) const;

    TextEncoding encoding() const { return m_encoding; }
    // The encoding the list is written in until it is loaded again.
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }
    // Indexes of the lines, as last loaded, whose bytes did not decode in the file's encoding
    // or would not be written back as they were read: saving writes them differently.
    const QList<int>& undecodedLines() const { return m_undecodedLines; }

    // Splits decoded file text into lines by the rules above.
    static QStringList SplitLines(const QString& text);
    // Decodes file bytes; reports which encoding the bytes carried.
    static QString DecodeFileText(const QByteArray& bytes, TextEncoding& encoding);
    static QByteArray EncodeFileText(const QStringList& lines, TextEncoding encoding);
    // The bytes of each line of a file read in `encoding`, split as the text is split, without
    // the byte-order mark and the line breaks.
    static QList<QByteArray> LineBytes(const QByteArray& bytes, TextEncoding encoding);
    // The indexes of `lines`, decoded from `bytes`, that EncodeFileText would not write back
    // as the bytes hold them.
    static QList<int> UndecodedLines(const QByteArray& bytes, TextEncoding encoding,
                                     const QStringList& lines);

    // Called after every change of the lines (the owning memo repaints).
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    void changed();
    void checkIndex(int index) const;

    QStringList m_lines;
    TextEncoding m_encoding = TextEncoding::Ansi;
    QList<int> m_undecodedLines;
    std::function<void()> m_onChange;
};
