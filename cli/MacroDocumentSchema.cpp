/*
 * Turns the bytes of a macro document into a MacroDocument, refusing the first thing wrong by
 * throwing YamlRefusal at that node's mark. ReadMacroDocument checks the size, parses the YAML
 * tree under a nesting cap and hands the root to documentOf. documentOf reads format and code page
 * before the slots, since each slot's code-page check needs them. slotOf builds a slot from its
 * number, encodings, strokes and text, then runs the MacroSlotChecks checks in order: code page,
 * read-back, then whether padprog opens the files. The refusal is caught once and turned into a
 * one-based DocumentProblem.
 */
#include "cli/MacroDocumentSchema.h"

#include "cli/CommandLine.h"
#include "cli/MacroSlotChecks.h"
#include "cli/YamlTree.h"
#include "device/ProgRecord.h"
#include "device/StrokeNameTable.h"
#include "editor/KeyboardTable.h"
#include "editor/ModifierBits.h"
#include "editor/StrokeText.h"
#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>

namespace {

// The form nests four deep (document, slots, slot, text); anything deeper is refused before
// the parser goes further down.
constexpr std::size_t kMaxNesting = 8;

// A decimal number without sign or padding, as the format, slot and length fields are written.
std::optional<int> numberOf(const std::string& text, std::size_t maxDigits = 4) {
    // Refused: empty text, more than maxDigits digits, a leading zero ("07"), and any sign or
    // other character ("+7", "-1"); "0" alone passes. With the four or seven digits asked for
    // here, the value stays below 10,000,000, so std::stoi never overflows an int.
    if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

// The name is decoded from UTF-8 and matched by EncodingNamed; a name it does not know is refused
// at this node.
TextEncoding encodingNamed(const YamlNode& node) {
    const QString name = FromUtf8(YamlScalar(node, QStringLiteral("an encoding")));
    if (const std::optional<TextEncoding> encoding = EncodingNamed(name)) {
        return *encoding;
    }
    throw YamlRefusal{node.mark, QStringLiteral("\"%1\" is no encoding; an encoding is code page, "
                                                "UTF-8 BOM, UTF-16LE BOM or UTF-16BE BOM")
                                     .arg(name)};
}

// Three forms are taken. No encoding field gives every file Ansi. One scalar gives its encoding to
// all three files. A map keyed by file name sets each file it names, and a file it leaves out
// stays Ansi.
std::array<TextEncoding, kSlotFiles.size()> encodingsOf(const YamlNode* node) {
    std::array<TextEncoding, kSlotFiles.size()> encodings{TextEncoding::Ansi, TextEncoding::Ansi,
                                                          TextEncoding::Ansi};
    if (node == nullptr) {
        return encodings;
    }
    if (node->kind != YamlNode::Kind::Map) {
        encodings.fill(encodingNamed(*node));
        return encodings;
    }
    const YamlFields files(*node, QStringLiteral("an encoding per file"),
                           {SlotFileName(SlotFile::KeyCode), SlotFileName(SlotFile::KeyNum),
                            SlotFileName(SlotFile::LineBuf)});
    for (const SlotFile file : kSlotFiles) {
        if (const YamlNode* given = files.optional(SlotFileName(file))) {
            encodings[static_cast<std::size_t>(file)] = encodingNamed(*given);
        }
    }
    return encodings;
}

// A slot number is a plain decimal of up to four digits that SlotsInUse holds; "007", "-1" and a
// number no key uses are all refused with NotASlotText.
int slotNumberOf(const YamlNode& node) {
    const std::string& text = YamlScalar(node, QStringLiteral("a slot number"));
    const std::optional<int> slot = numberOf(text);
    if (!slot || !SlotsInUse().contains(*slot)) {
        throw YamlRefusal{node.mark, NotASlotText(FromUtf8(text))};
    }
    return *slot;
}

// A text line must be a scalar; map items never reach here, as slotOf reads them as kept lines.
// Besides invalid UTF-8, line breaks are refused since each line is its own item, and
// noncharacters since export could not write them back.
QString textLineOf(const YamlNode& node) {
    if (node.kind != YamlNode::Kind::Scalar) {
        throw YamlRefusal{node.mark, QStringLiteral("a text line is one string; write it in double "
                                                    "quotes (\"~\" and \"null\" too)")};
    }
    bool valid = false;
    const QString line = FromUtf8(node.value, &valid);
    if (!valid) {
        throw YamlRefusal{node.mark, QStringLiteral("the text is not valid UTF-8")};
    }
    if (line.contains(u'\n') || line.contains(u'\r')) {
        throw YamlRefusal{node.mark, QStringLiteral("a text line cannot hold a line break; each "
                                                    "line is an item of its own")};
    }
    // The code point is shown in uppercase hex padded to four digits: U+FDD0 prints as FDD0,
    // U+1FFFE as 1FFFE.
    if (const std::optional<char32_t> character = NoncharacterIn(line)) {
        throw YamlRefusal{
            node.mark,
            QStringLiteral("the text holds U+%1, a noncharacter, which export cannot "
                           "write back as it is")
                .arg(
                    QString::number(*character, 16).toUpper().rightJustified(4, QLatin1Char('0')))};
    }
    return line;
}

// A line of a document is at most a mebibyte long: its length has at most seven digits.
constexpr std::size_t kMaxLengthDigits = 7;

// A text line kept as its bytes: {bytes: "83 41", length: 1}.
KeptLine keptLineOf(const YamlNode& node) {
    const YamlFields fields(node, QStringLiteral("a line kept as its bytes"), {"bytes", "length"});
    const YamlNode& bytesNode = fields.required("bytes");
    std::string digits = YamlScalar(bytesNode, QStringLiteral("its bytes"));
    // Spaces are removed first, so "83 41" becomes "8341", which gives the bytes 0x83 0x41. An odd
    // count such as "834" or any non-hex character is refused at the bytes node.
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    if (digits.size() % 2 != 0 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        throw YamlRefusal{bytesNode.mark, QStringLiteral("\"%1\" is not bytes in hex, two digits a "
                                                         "byte, such as \"83 41\"")
                                              .arg(FromUtf8(bytesNode.value))};
    }
    KeptLine line;
    line.bytes = QByteArray::fromHex(QByteArray::fromStdString(digits));
    // The length is a plain decimal of up to seven digits, from 0 to the byte count: two bytes
    // with length 1 pass, and with length 3 they are refused.
    const YamlNode& lengthNode = fields.required("length");
    const std::optional<int> length =
        numberOf(YamlScalar(lengthNode, QStringLiteral("a length")), kMaxLengthDigits);
    // Each character takes at least a byte.
    if (!length || *length > line.bytes.size()) {
        throw YamlRefusal{lengthNode.mark, QStringLiteral("the length of a line is its number of "
                                                          "characters, from 0 to its number of "
                                                          "bytes (%1)")
                                               .arg(line.bytes.size())};
    }
    line.length = *length;
    return line;
}

// ParseStrokeName's own error becomes the refusal's message. A stroke that parses but carries the
// terminator modifier is refused too, since it cannot be programmed.
KeyStroke strokeOf(const YamlNode& node) {
    const ParsedStrokeName parsed = ParseStrokeName(YamlScalar(node, QStringLiteral("a stroke")));
    if (!parsed.stroke) {
        throw YamlRefusal{node.mark, FromUtf8(parsed.error)};
    }
    if (parsed.stroke->modifier == kStrokeTerminator) {
        throw YamlRefusal{
            node.mark, QStringLiteral("\"%1\" cannot be programmed: %2")
                           .arg(FromUtf8(node.value), StrokeFaultReason(StrokeFault::Terminator))};
    }
    return *parsed.stroke;
}

// A numeric-pad digit clicked with Alt locked, NumLock on and neither Ctrl nor Shift joins an
// Alt code, whose one line of text stands for all its digits.
bool joinsAltCode(const KeyStroke& stroke) {
    // A usage that findKeyOfUsage does not find never joins an Alt code. A pad digit with an Alt
    // bit and NumLock joins; adding a Shift bit makes it not join.
    const KeyboardKey* key = findKeyOfUsage(stroke.usage);
    return key != nullptr && key->kind == KeyKind::PadDigit &&
           (stroke.modifier & ModBit::AnyAlt) != 0 && (stroke.modifier & ModBit::NumLock) != 0 &&
           (stroke.modifier & (ModBit::AnyCtrl | ModBit::AnyShift)) == 0;
}

// The text of a slot given by its strokes alone: one line per stroke, as the editor shows it.
QString editorTextOf(const KeyStroke& stroke, const YamlNode& node) {
    // Strokes give text only when each has text of its own. An Alt-code digit is refused first,
    // then any stroke EditorStrokeText has no text for; either way the document must give the
    // text.
    if (joinsAltCode(stroke)) {
        throw YamlRefusal{
            node.mark, QStringLiteral("\"%1\" is a digit of an Alt code, whose text depends on the "
                                      "order of the clicks: give the slot's text")
                           .arg(FromUtf8(node.value))};
    }
    const std::optional<QString> text = EditorStrokeText(stroke);
    if (!text) {
        throw YamlRefusal{node.mark,
                          QStringLiteral("no key of the editor sends \"%1\", so it has no "
                                         "text of its own: give the slot's text")
                              .arg(FromUtf8(node.value))};
    }
    return *text;
}

MacroSlot slotOf(const YamlNode& node, const MacroDocument& document,
                 const YamlNode* codePageNode) {
    // Strokes is required even when empty (strokes: []). Text may be left out, and is then made
    // from the strokes.
    const YamlFields fields(node, QStringLiteral("a slot"),
                            {"slot", "encoding", "text", "strokes"});
    MacroSlot slot;
    slot.slot = slotNumberOf(fields.required("slot"));
    slot.encodings = encodingsOf(fields.optional("encoding"));

    const YamlNode& strokesNode = fields.required("strokes", QStringLiteral(" (strokes: [] for "
                                                                            "none)"));
    const std::vector<YamlNode>& strokeNodes = YamlItems(strokesNode, QStringLiteral("strokes"));
    // The refusal points at the first item past the limit, whose index is kMaxStrokes; no stroke
    // is parsed before the count passes.
    if (strokeNodes.size() > static_cast<std::size_t>(kMaxStrokes)) {
        throw YamlRefusal{strokeNodes[kMaxStrokes].mark,
                          QStringLiteral("slot %1 has %2 strokes, more than the %3 a key holds")
                              .arg(slot.slot)
                              .arg(strokeNodes.size())
                              .arg(kMaxStrokes)};
    }
    for (const YamlNode& stroke : strokeNodes) {
        slot.strokes.push_back(strokeOf(stroke));
    }

    // sources refers to nodes of the parsed tree, and lineSources is a reference into it, so the
    // pushes below fill sources.lines.
    SlotSources sources{node, fields.optional("text"), strokesNode, {}};
    std::vector<const YamlNode*>& lineSources = sources.lines;
    if (const YamlNode* text = sources.text) {
        const std::vector<YamlNode>& lines = YamlItems(*text, QStringLiteral("text"));
        if (lines.size() > static_cast<std::size_t>(kMaxSegments)) {
            throw YamlRefusal{lines[kMaxSegments].mark,
                              QStringLiteral("slot %1 has %2 text lines, more than the %3 display "
                                             "segments a key's files hold")
                                  .arg(slot.slot)
                                  .arg(lines.size())
                                  .arg(kMaxSegments)};
        }
        for (const YamlNode& line : lines) {
            // A map item is a kept line. It is keyed in slot.kept by the index it is about to take
            // in slot.text, and its text stays empty for now.
            if (line.kind == YamlNode::Kind::Map) {
                // Its text is what its bytes read as (ReadSlotFilesBack).
                slot.kept.emplace(slot.text.size(), keptLineOf(line));
                slot.text << QString();
            } else {
                slot.text << textLineOf(line);
            }
            // lineSources stays index-aligned with slot.text; CheckSlotCodePage and sourceOf rely
            // on this to refuse at the right item.
            lineSources.push_back(&line);
        }
        // Only the text the document gives was in its code page; the editor's text of the
        // strokes is written in the code page in use, as the editor writes it.
        CheckSlotCodePage(document.codePage, codePageNode, slot, sources);
    } else {
        // Each stroke gives one line, with its stroke node as that line's source; strokes: [] with
        // no text gives a slot with no text lines.
        for (std::size_t i = 0; i < slot.strokes.size(); ++i) {
            slot.text << editorTextOf(slot.strokes[i], strokeNodes[i]);
            lineSources.push_back(&strokeNodes[i]);
        }
    }
    // ReadSlotFilesBack fills in the kept lines' text from their bytes, so it runs before
    // CheckSlotOpensAsWritten checks the files those lines make.
    ReadSlotFilesBack(slot, sources);
    CheckSlotOpensAsWritten(slot, sources);
    return slot;
}

// A code page as the system knows it (AnsiCodec.h): "UTF-8", "CP932", "ISO-8859-1".
QByteArray codePageNamed(const YamlNode& node) {
    // Only letters, digits and - _ . : are taken, so "CP932" and "ISO-8859-1" pass and "UTF 8" is
    // refused for its space; whether the system knows the name is not checked here.
    const std::string& name = YamlScalar(node, QStringLiteral("the code page"));
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("-_.:").find(c) != std::string_view::npos;
    });
    if (!plain) {
        throw YamlRefusal{node.mark,
                          QStringLiteral("\"%1\" is not the name of a code page, such as "
                                         "UTF-8 or CP932")
                              .arg(FromUtf8(name))};
    }
    return QByteArray::fromStdString(name);
}

MacroDocument documentOf(const YamlNode& root) {
    const YamlFields fields(root, QStringLiteral("the document"), {"format", "codepage", "slots"});
    const YamlNode& format = fields.required("format");
    // A format other than kMacroDocumentFormat is refused at the format node, including text
    // numberOf rejects, whose nullopt never equals it.
    if (numberOf(YamlScalar(format, QStringLiteral("the format"))) != kMacroDocumentFormat) {
        throw YamlRefusal{format.mark,
                          QStringLiteral("format %1 is not one this padprog-cli reads; "
                                         "it reads format %2")
                              .arg(FromUtf8(format.value))
                              .arg(kMacroDocumentFormat)};
    }
    MacroDocument document;
    // The code page is read before any slot, since slotOf passes document.codePage and this node
    // to CheckSlotCodePage. Without the field, document.codePage is left as constructed.
    const YamlNode* codePage = fields.optional("codepage");
    if (codePage != nullptr) {
        document.codePage = codePageNamed(*codePage);
    }
    std::map<int, const YamlNode*> seen;
    for (const YamlNode& node : YamlItems(fields.required("slots"), QStringLiteral("slots"))) {
        MacroSlot slot = slotOf(node, document, codePage);
        const auto [first, isNew] = seen.emplace(slot.slot, &node);
        if (!isNew) {
            throw YamlRefusal{node.mark, QStringLiteral("slot %1 is given twice (first on line %2)")
                                             .arg(slot.slot)
                                             .arg(first->second->mark.line + 1)};
        }
        document.macros.push_back(std::move(slot));
    }
    // Taken, the slots' text is what the code page in use writes: the document's own text
    // agrees with it (CheckSlotCodePage), and the text made from strokes is in it.
    document.codePage = AnsiCodec::codePageName();
    return document;
}

} // namespace

std::optional<QString> DocumentSizeProblem(qint64 size) {
    // Sizes up to and including kMaxMacroDocumentBytes pass; one byte more gives the message.
    if (size <= kMaxMacroDocumentBytes) {
        return std::nullopt;
    }
    return QStringLiteral("the file is %1 bytes long; a keypad's macros take a few kilobytes, "
                          "and more than %2 bytes are not read")
        .arg(size)
        .arg(kMaxMacroDocumentBytes);
}

std::variant<MacroDocument, DocumentProblem> ReadMacroDocument(const QByteArray& bytes) {
    try {
        if (const std::optional<QString> problem = DocumentSizeProblem(bytes.size())) {
            throw YamlRefusal{YAML::Mark(), *problem};
        }
        return documentOf(ParseYamlTree(bytes, kMaxNesting));
    } catch (const YamlRefusal& refusal) {
        // Marks are clamped at 0 before adding 1, so the size refusal's default Mark, or any
        // negative line or column, is reported as at least 1. Only YamlRefusal is caught.
        return DocumentProblem{std::max(refusal.mark.line, 0) + 1,
                               std::max(refusal.mark.column, 0) + 1, refusal.message};
    }
}
