/*
 * Names the slot files and encodings for the YAML document and builds a slot's file bytes from a
 * MacroSlot. MacroSlotOf turns what padprog reads from a slot into a MacroSlot. It keeps, as raw
 * bytes with their LineBuf length, each KeyCode line whose decoded text would not give back those
 * bytes. bytesOf rebuilds each file from the text, the strokes and the kept lines. FilesUnlike
 * compares that rebuilt content with what is on disk, file by file.
 */
#include "cli/MacroDocument.h"

#include "editor/StrokeText.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/RunTime.h"

#include <algorithm>

namespace {

// By SlotFile.
constexpr std::array<const char*, kSlotFiles.size()> kFileNames = {"KeyCode", "KeyNum", "LineBuf"};

struct EncodingNameRow {
    TextEncoding encoding;
    const char* name;
};
// Each name maps to one encoding in both directions; EncodingName and EncodingNamed search the
// same rows.
constexpr std::array kEncodingNames = {
    EncodingNameRow{TextEncoding::Ansi, "code page"},
    EncodingNameRow{TextEncoding::Utf8, "UTF-8 BOM"},
    EncodingNameRow{TextEncoding::Utf16LE, "UTF-16LE BOM"},
    EncodingNameRow{TextEncoding::Utf16BE, "UTF-16BE BOM"},
};

} // namespace

const char* SlotFileName(SlotFile file) {
    return kFileNames[static_cast<std::size_t>(file)];
}

const char* EncodingName(TextEncoding encoding) {
    return std::find_if(kEncodingNames.begin(), kEncodingNames.end(),
                        [encoding](const EncodingNameRow& row) { return row.encoding == encoding; })
        ->name;
}

// The match ignores letter case, so "utf-8 bom" gives Utf8, but spaces must match exactly.
std::optional<TextEncoding> EncodingNamed(const QString& name) {
    for (const EncodingNameRow& row : kEncodingNames) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) {
            return row.encoding;
        }
    }
    return std::nullopt;
}

// toUcs4 joins surrogate pairs first, so a noncharacter beyond U+FFFF is found as one code point.
std::optional<char32_t> NoncharacterIn(const QString& text) {
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isNonCharacter(character)) {
            return character;
        }
    }
    return std::nullopt;
}

QStringList MacroSlot::linesOf(SlotFile file) const {
    switch (file) {
    case SlotFile::KeyCode:
        return text;
    case SlotFile::KeyNum: {
        QStringList lines;
        for (const KeyStroke& stroke : strokes) {
            lines << EditorStrokeLine(stroke);
        }
        return lines;
    }
    case SlotFile::LineBuf: {
        // Only the first kMaxSegments lines get a length, and the rest stay zero. A kept line uses
        // its recorded LineBuf entry, and any other line its QString size; text {"ab", kept line
        // of length 7} gives lengths {2, 7, 0, ...}.
        std::array<std::int32_t, kMaxSegments> lengths{};
        for (qsizetype i = 0; i < std::min<qsizetype>(text.size(), kMaxSegments); ++i) {
            const auto keptLine = kept.find(i);
            lengths[static_cast<std::size_t>(i)] = keptLine != kept.end()
                                                       ? keptLine->second.length
                                                       : static_cast<std::int32_t>(text[i].size());
        }
        TStrings lineBuf;
        RegenerateLineBuf(lineBuf, static_cast<int>(text.size()), lengths);
        return lineBuf.lines();
    }
    }
    return {};
}

QByteArray MacroSlot::bytesOf(SlotFile file) const {
    const TextEncoding encoding = encodingOf(file);
    // Only a KeyCode file with kept lines is built line by line; every other file is the encoding
    // of linesOf.
    if (file != SlotFile::KeyCode || kept.empty()) {
        return TStrings::EncodeFileText(linesOf(file), encoding);
    }
    // Line by line: the kept ones as they are, the others encoded, each with its line break.
    QByteArray bytes = TStrings::EncodeFileText({}, encoding); // the byte-order mark, if any
    const qsizetype markSize = bytes.size();
    // The empty line encodes as the mark plus one line break, so cutting off the mark leaves
    // exactly the break bytes for this encoding.
    const QByteArray lineBreak = TStrings::EncodeFileText({QString()}, encoding).sliced(markSize);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto keptLine = kept.find(i);
        // A kept line lacks its break and gets one appended; an encoded line already carries its
        // own, once the mark is cut off.
        bytes += keptLine != kept.end()
                     ? keptLine->second.bytes + lineBreak
                     : TStrings::EncodeFileText({text[i]}, encoding).sliced(markSize);
    }
    return bytes;
}

MacroSlot MacroSlotOf(const SlotContent& content, const QByteArray& keyCodeFile) {
    MacroSlot slot;
    slot.slot = content.slot;
    slot.encodings = content.encodings;
    // Lines beyond kMaxSegments are dropped from the slot.
    slot.text = content.keyCode.mid(0, kMaxSegments);
    slot.strokes = content.strokes;
    const TextEncoding encoding = slot.encodingOf(SlotFile::KeyCode);
    const QList<int> undecoded = TStrings::UndecodedLines(keyCodeFile, encoding, content.keyCode);
    const QList<QByteArray> lineBytes = TStrings::LineBytes(keyCodeFile, encoding);
    for (qsizetype i = 0; i < std::min(slot.text.size(), lineBytes.size()); ++i) {
        // A line is kept only when it did not decode in its encoding or holds a noncharacter;
        // every other line is rebuilt from its text.
        if (!undecoded.contains(static_cast<int>(i)) && !NoncharacterIn(slot.text[i])) {
            continue;
        }
        // Its LineBuf entry where that can be one, else the length padprog gives it.
        const std::optional<std::int32_t> recorded =
            i < content.lineBuf.size() ? TryStrToInt(content.lineBuf[i]) : std::nullopt;
        // The LineBuf entry is trusted only if it parses and lies between 0 and the line's byte
        // count. An entry of 9 for 8 bytes falls back to the text's length.
        const bool fits = recorded && *recorded >= 0 && *recorded <= lineBytes[i].size();
        slot.kept.emplace(
            i, KeptLine{lineBytes[i],
                        fits ? *recorded : static_cast<std::int32_t>(slot.text[i].size())});
    }
    return slot;
}

// A file that cannot be opened counts as unlike, and the files come in kSlotFiles order.
QList<SlotFile> FilesUnlike(const MacroSlot& slot, const AnsiString& appPath) {
    QList<SlotFile> unlike;
    for (const SlotFile file : kSlotFiles) {
        try {
            if (ReadFileContent(SlotFilePath(appPath, file, slot.slot)) == slot.bytesOf(file)) {
                continue;
            }
        } catch (const FileOpenError&) {
        }
        unlike << file;
    }
    return unlike;
}
