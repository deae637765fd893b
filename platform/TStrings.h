#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The encoding a text file was read in, and is written back in.
enum class TextEncoding {
    Ansi,       // the system's code page, no byte-order mark
    Utf8,       // UTF-8 with its byte-order mark
    Utf16LE,    // UTF-16 little-endian with its byte-order mark
    Utf16BE,    // UTF-16 big-endian with its byte-order mark
};

// A list of text lines, as kept by a memo.
//
// File form: a leading byte-order mark selects UTF-8 or UTF-16 (LE or BE); without one the
// text is in the system's code page. CR LF, a lone LF or a lone CR ends a line; the last line
// needs no line break; an empty file is no lines. Writing puts CR LF after every line, in the
// encoding the list was last loaded with (the code page for a list never loaded), and
// replaces the file atomically: a failed write leaves the old content in place.
//
// Errors: LoadFromFile throws FileOpenError and SaveToFile throws FileCreateError, both naming
// the file. An index out of range throws std::out_of_range.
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

    // `fileName` is a path as handed to the file calls (see FilePathOf).
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

    TextEncoding encoding() const { return m_encoding; }

    // Splits decoded file text into lines by the rules above.
    static QStringList SplitLines(const QString& text);
    // Decodes file bytes; reports which encoding the bytes carried.
    static QString DecodeFileText(const QByteArray& bytes, TextEncoding& encoding);
    static QByteArray EncodeFileText(const QStringList& lines, TextEncoding encoding);

    // Called after every change of the lines (the owning memo repaints).
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    void changed();
    void checkIndex(int index) const;

    QStringList m_lines;
    TextEncoding m_encoding = TextEncoding::Ansi;
    std::function<void()> m_onChange;
};
