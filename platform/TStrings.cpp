#include "platform/TStrings.h"

#include "platform/AnsiCodec.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

struct ByteOrderMark {
    TextEncoding encoding;
    QByteArrayView bytes;
    QStringConverter::Encoding converter;
};

constexpr std::array<ByteOrderMark, 3> kByteOrderMarks = {{
    {TextEncoding::Utf8, "\xEF\xBB\xBF", QStringConverter::Utf8},
    {TextEncoding::Utf16LE, "\xFF\xFE", QStringConverter::Utf16LE},
    {TextEncoding::Utf16BE, "\xFE\xFF", QStringConverter::Utf16BE},
}};

const ByteOrderMark* markOf(TextEncoding encoding) {
    for (const auto& mark : kByteOrderMarks) {
        if (mark.encoding == encoding) {
            return &mark;
        }
    }
    return nullptr;
}

const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

const QString& TStrings::Strings(int index) const {
    checkIndex(index);
    return m_lines[index];
}

void TStrings::Put(int index, const QString& line) {
    checkIndex(index);
    m_lines[index] = line;
    changed();
}

void TStrings::Add(const QString& line) {
    m_lines.append(line);
    changed();
}

void TStrings::Delete(int index) {
    checkIndex(index);
    m_lines.removeAt(index);
    changed();
}

void TStrings::Clear() {
    m_lines.clear();
    changed();
}

void TStrings::Assign(const QStringList& lines) {
    m_lines = lines;
    changed();
}

void TStrings::checkIndex(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
}

void TStrings::changed() {
    if (m_onChange) {
        m_onChange();
    }
}

QString TStrings::DecodeFileText(const QByteArray& bytes, TextEncoding& encoding) {
    for (const auto& mark : kByteOrderMarks) {
        if (bytes.startsWith(mark.bytes)) {
            encoding = mark.encoding;
            // The mark is already taken off: a U+FEFF after it is text. Stateless, so that a
            // character cut off by the end of the file decodes to U+FFFD instead of vanishing.
            QStringDecoder decoder(mark.converter, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
            return decoder.decode(QByteArrayView(bytes).sliced(mark.bytes.size()));
        }
    }
    encoding = TextEncoding::Ansi;
    return AnsiCodec::decode(bytes);
}

QStringList TStrings::SplitLines(const QString& text) {
    QStringList lines;
    // At most one line per break and one after the last: room for all at once.
    lines.reserve(text.count(u'\r') + text.count(u'\n') + 1);
    // The breaks are found by QString's own search, faster than a loop over the characters.
    qsizetype start = 0;
    qsizetype nextCr = text.indexOf(u'\r');
    qsizetype nextLf = text.indexOf(u'\n');
    while (nextCr >= 0 || nextLf >= 0) {
        const qsizetype pos = nextLf < 0 || (nextCr >= 0 && nextCr < nextLf) ? nextCr : nextLf;
        lines.append(text.mid(start, pos - start));
        start = pos == nextCr && nextLf == pos + 1 ? pos + 2 : pos + 1; // CR LF is one break
        if (nextCr >= 0 && nextCr < start) {
            nextCr = text.indexOf(u'\r', start);
        }
        if (nextLf >= 0 && nextLf < start) {
            nextLf = text.indexOf(u'\n', start);
        }
    }
    if (start < text.size()) {
        lines.append(text.mid(start));
    }
    return lines;
}

namespace {

// Writes the encoding of `text` over `into`'s content, in its memory where that suffices.
void encodeText(const QString& text, TextEncoding encoding, QByteArray& into) {
    const ByteOrderMark* mark = markOf(encoding);
    if (!mark) {
        AnsiCodec::encode(text, into);
        return;
    }
    QStringEncoder encoder(mark->converter, QStringConverter::Flag::Stateless);
    into.resize(encoder.requiredSpace(text.size()));
    into.truncate(encoder.appendToBuffer(into.data(), text) - into.constData());
}

// The bytes of each line of a file body, split by the same rules as SplitLines but on the
// encoding's code units (two bytes in UTF-16), line breaks left out. In every encoding read
// here a CR or LF code unit stands for nothing else. `expectedLines` sizes the list at once.
QList<QByteArrayView> splitRawLines(QByteArrayView body, TextEncoding encoding,
                                    qsizetype expectedLines) {
    const qsizetype unit =
        encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ? 2 : 1;
    const auto unitAt = [&](qsizetype pos) -> char16_t {
        if (unit == 1) {
            return static_cast<unsigned char>(body[pos]);
        }
        const auto first = static_cast<unsigned char>(body[pos]);
        const auto second = static_cast<unsigned char>(body[pos + 1]);
        return encoding == TextEncoding::Utf16LE ? static_cast<char16_t>(first | second << 8)
                                                 : static_cast<char16_t>(first << 8 | second);
    };
    QList<QByteArrayView> lines;
    lines.reserve(expectedLines);
    qsizetype start = 0;
    const qsizetype whole = body.size() - body.size() % unit;
    for (qsizetype pos = 0; pos < whole; pos += unit) {
        const char16_t code = unitAt(pos);
        if (code != u'\r' && code != u'\n') {
            continue;
        }
        lines.append(body.sliced(start, pos - start));
        if (code == u'\r' && pos + unit < whole && unitAt(pos + unit) == u'\n') {
            pos += unit;
        }
        start = pos + unit;
    }
    if (start < body.size()) {
        lines.append(body.sliced(start));
    }
    return lines;
}

} // namespace

QByteArray TStrings::EncodeFileText(const QStringList& lines, TextEncoding encoding) {
    qsizetype units = 0;
    for (const QString& line : lines) {
        units += line.size() + kLineBreak.size();
    }
    const ByteOrderMark* mark = markOf(encoding);
    if (!mark) {
        QString text;
        text.reserve(units);
        for (const QString& line : lines) {
            text += line;
            text += kLineBreak;
        }
        return AnsiCodec::encode(text);
    }
    // Into one buffer: the mark, then each line and its break as they come.
    QStringEncoder encoder(mark->converter, QStringConverter::Flag::Stateless);
    QByteArray bytes(mark->bytes.size() + encoder.requiredSpace(units), Qt::Uninitialized);
    char* end = std::copy(mark->bytes.begin(), mark->bytes.end(), bytes.data());
    for (const QString& line : lines) {
        end = encoder.appendToBuffer(end, line);
        end = encoder.appendToBuffer(end, kLineBreak);
    }
    bytes.truncate(end - bytes.constData());
    return bytes;
}

QList<QByteArray> TStrings::LineBytes(const QByteArray& bytes, TextEncoding encoding) {
    const ByteOrderMark* mark = markOf(encoding);
    const qsizetype markSize = mark && bytes.startsWith(mark->bytes) ? mark->bytes.size() : 0;
    QList<QByteArray> lines;
    for (const QByteArrayView line :
         splitRawLines(QByteArrayView(bytes).sliced(markSize), encoding, 0)) {
        lines.append(line.toByteArray());
    }
    return lines;
}

QList<int> TStrings::UndecodedLines(const QByteArray& bytes, TextEncoding encoding,
                                    const QStringList& lines) {
    if (EncodeFileText(lines, encoding) == bytes) {
        return {};
    }
    const ByteOrderMark* mark = markOf(encoding);
    const QByteArrayView body = QByteArrayView(bytes).sliced(mark ? mark->bytes.size() : 0);
    // The decoded text has as many lines as the bytes, unless a break did not decode.
    const QList<QByteArrayView> raw = splitRawLines(body, encoding, lines.size());
    QList<int> undecoded;
    QByteArray encoded; // each line's bytes in turn, in one buffer
    for (int i = 0; i < lines.size(); ++i) {
        if (i >= raw.size()) {
            undecoded.append(i);
            continue;
        }
        encodeText(lines[i], encoding, encoded);
        if (encoded != raw[i]) {
            undecoded.append(i);
        }
    }
    return undecoded;
}

void TStrings::LoadFromFile(const FilePath& fileName) {
    const QByteArray bytes = ReadFileContent(fileName);
    if (const std::optional<QString> problem = AnsiCodec::settingProblem()) {
        throw FileOpenError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(fileName.text(), *problem));
    }
    TextEncoding encoding = TextEncoding::Ansi;
    const QString text = DecodeFileText(bytes, encoding);
    const QStringList lines = SplitLines(text);
    m_encoding = encoding;
    m_undecodedLines = UndecodedLines(bytes, encoding, lines);
    Assign(lines);
}

void TStrings::SaveToFile(const FilePath& fileName) const {
    ReplaceFileContent(fileName, EncodeFileText(m_lines, m_encoding));
}
