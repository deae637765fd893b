#include "platform/TStrings.h"

#include "platform/AnsiCodec.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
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
            QStringDecoder decoder(mark.converter, QStringConverter::Flag::Default);
            return decoder.decode(QByteArrayView(bytes).sliced(mark.bytes.size()));
        }
    }
    encoding = TextEncoding::Ansi;
    return AnsiCodec::decode(bytes);
}

QStringList TStrings::SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype pos = 0; pos < size; ++pos) {
        const QChar ch = text[pos];
        if (ch != u'\r' && ch != u'\n') {
            continue;
        }
        lines.append(text.mid(start, pos - start));
        if (ch == u'\r' && pos + 1 < size && text[pos + 1] == u'\n') {
            ++pos;
        }
        start = pos + 1;
    }
    if (start < size) {
        lines.append(text.mid(start));
    }
    return lines;
}

QByteArray TStrings::EncodeFileText(const QStringList& lines, TextEncoding encoding) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += kLineBreak;
    }
    const ByteOrderMark* mark = markOf(encoding);
    if (!mark) {
        return AnsiCodec::encode(text);
    }
    QStringEncoder encoder(mark->converter, QStringConverter::Flag::Default);
    QByteArray bytes = mark->bytes.toByteArray();
    bytes += encoder.encode(text);
    return bytes;
}

void TStrings::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                .arg(fileName, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                .arg(fileName, file.errorString()));
    }
    TextEncoding encoding = TextEncoding::Ansi;
    const QString text = DecodeFileText(bytes, encoding);
    m_encoding = encoding;
    Assign(SplitLines(text));
}

void TStrings::SaveToFile(const QString& fileName) const {
    ReplaceFileContent(fileName, EncodeFileText(m_lines, m_encoding));
}
