// Fuzz target: reading and writing a slot file. The input is the file's bytes after one byte
// that chooses the code page. Reading and writing back must keep every line that decoded and
// the number of lines; in UTF-8 a second round trip must give the same bytes again. Taken as
// UTF-16 text instead, the input's lines must come back whole from a file with a byte-order
// mark. The three-file check must hold its own promises whatever the lines are.

#include "platform/AnsiCodec.h"
#include "platform/TStrings.h"
#include "storage/SlotFiles.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kCodePages[] = {"UTF-8", "CP932", "ISO-8859-1"};

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void useCodePage(std::uint8_t choice) {
    static int current = -1;
    const int page = choice % static_cast<int>(std::size(kCodePages));
    if (page != current) {
        qputenv("PADPROG_CODEPAGE", kCodePages[page]);
        AnsiCodec::reset();
        current = page;
    }
}

QStringList readLines(const QByteArray& bytes, TextEncoding& encoding) {
    return TStrings::SplitLines(TStrings::DecodeFileText(bytes, encoding));
}

// Any text survives a UTF-16 file, and a UTF-8 one when it is whole characters.
void checkTextRoundTrip(const QByteArray& bytes) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), static_cast<std::size_t>(text.size()) * 2);
    const QStringList lines = TStrings::SplitLines(text);
    for (const TextEncoding encoding :
         {TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Utf8}) {
        if (encoding == TextEncoding::Utf8 && !text.isValidUtf16()) {
            continue;
        }
        TextEncoding read = TextEncoding::Ansi;
        require(readLines(TStrings::EncodeFileText(lines, encoding), read) == lines);
        require(read == encoding);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    useCodePage(data[0]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));

    TextEncoding encoding = TextEncoding::Ansi;
    const QStringList lines = readLines(bytes, encoding);
    const QList<int> undecoded = TStrings::UndecodedLines(bytes, encoding, lines);

    const QByteArray written = TStrings::EncodeFileText(lines, encoding);
    TextEncoding encodingAgain = TextEncoding::Ansi;
    const QStringList linesAgain = readLines(written, encodingAgain);
    require(encodingAgain == encoding);
    require(linesAgain.size() == lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        require(undecoded.contains(i) || linesAgain[i] == lines[i]);
    }
    if (AnsiCodec::codePageName() == "UTF-8") {
        require(TStrings::EncodeFileText(linesAgain, encoding) == written);
    }

    checkTextRoundTrip(bytes);

    TStrings list;
    list.Assign(lines);
    const SlotCheck check = CheckSlot(list, list, list);
    require(check.segments == std::min(static_cast<int>(lines.size()), kMaxSegments));
    for (int i = 0; i < check.segments; ++i) {
        require(check.lengths[static_cast<std::size_t>(i)] == lines[i].size());
    }
    return 0;
}
