#include "cli/MacroDocument.h"

#include "cli/Commands.h"
#include "device/ProgRecord.h"
#include "device/StrokeNameTable.h"
#include "editor/KeyboardTable.h"
#include "editor/ModifierBits.h"
#include "editor/StrokeText.h"
#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/RunTime.h"

#include <QStringDecoder>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The form nests four deep (document, slots, slot, text); anything deeper is refused before
// the parser goes further down.
constexpr std::size_t kMaxNesting = 8;

constexpr const char* kHeading =
    "padprog's macros, from padprog-cli export; padprog-cli import FILE writes them back";

// The slot files' names in the document, by SlotFile.
constexpr std::array<const char*, kSlotFiles.size()> kFileNames = {"KeyCode", "KeyNum", "LineBuf"};

struct EncodingName {
    TextEncoding encoding;
    const char* name;
};
constexpr std::array kEncodingNames = {
    EncodingName{TextEncoding::Ansi, "code page"},
    EncodingName{TextEncoding::Utf8, "UTF-8 BOM"},
    EncodingName{TextEncoding::Utf16LE, "UTF-16LE BOM"},
    EncodingName{TextEncoding::Utf16BE, "UTF-16BE BOM"},
};

const char* nameOf(TextEncoding encoding) {
    return std::find_if(kEncodingNames.begin(), kEncodingNames.end(),
                        [encoding](const EncodingName& row) { return row.encoding == encoding; })
        ->name;
}

// UTF-8 as text. A leading U+FEFF is text here, not a byte-order mark to drop; bytes that are
// not UTF-8 become U+FFFD and clear `valid`.
QString fromStd(const std::string& text, bool* valid = nullptr) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(QByteArrayView(text));
    if (valid != nullptr) {
        *valid = !decoder.hasError();
    }
    return decoded;
}

std::string toStd(const QString& text) {
    return text.toUtf8().toStdString();
}

// ---- Reading: the parser's events collected into a tree, each node with its position.

struct YamlNode {
    enum class Kind { Null, Scalar, Sequence, Map };
    Kind kind = Kind::Null;
    YAML::Mark mark;
    std::string value;           // a scalar's text
    std::vector<YamlNode> items; // a sequence's items; a mapping's keys and values, alternating
};

// Thrown on the first problem; the reading ends there.
struct Refusal {
    YAML::Mark mark;
    QString message;
};

// Builds the tree of the document. Refuses aliases (a document of a few kilobytes could
// otherwise stand for gigabytes), a second document and nesting deeper than the form has.
class TreeBuilder final : public YAML::EventHandler {
public:
    std::optional<YamlNode> root;

    void OnDocumentStart(const YAML::Mark& mark) override {
        if (++m_documents > 1) {
            throw Refusal{mark,
                          QStringLiteral("the file holds a second document; it may hold one")};
        }
    }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override {
        add(YamlNode{YamlNode::Kind::Null, mark, {}, {}});
    }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        throw Refusal{mark, QStringLiteral("an alias (*name) is not taken here; write the value "
                                           "out in full")};
    }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  const std::string& value) override {
        add(YamlNode{YamlNode::Kind::Scalar, mark, value, {}});
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        open(YamlNode{YamlNode::Kind::Sequence, mark, {}, {}});
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        open(YamlNode{YamlNode::Kind::Map, mark, {}, {}});
    }
    void OnMapEnd() override { close(); }

private:
    void add(YamlNode node) {
        if (m_open.empty()) {
            root = std::move(node);
        } else {
            m_open.back().items.push_back(std::move(node));
        }
    }
    void open(YamlNode node) {
        if (m_open.size() >= kMaxNesting) {
            throw Refusal{node.mark, QStringLiteral("lists and mappings nest deeper here than "
                                                    "the form of the file has them")};
        }
        m_open.push_back(std::move(node));
    }
    void close() {
        YamlNode node = std::move(m_open.back());
        m_open.pop_back();
        add(std::move(node));
    }

    std::vector<YamlNode> m_open;
    int m_documents = 0;
};

YamlNode parseTree(const QByteArray& bytes) {
    std::istringstream stream(bytes.toStdString());
    TreeBuilder builder;
    try {
        YAML::Parser parser(stream);
        while (parser.HandleNextDocument(builder)) {
        }
    } catch (const YAML::Exception& error) {
        throw Refusal{error.mark, QStringLiteral("this is not YAML: %1").arg(fromStd(error.msg))};
    }
    if (!builder.root) {
        throw Refusal{YAML::Mark(), QStringLiteral("the file holds no document")};
    }
    return std::move(*builder.root);
}

// The fields of a mapping by name. Refuses a mapping that is something else, a name that is
// not a field of `what` and a field given twice.
class Fields {
public:
    Fields(const YamlNode& map, const QString& what, std::initializer_list<const char*> known)
        : m_map(map), m_what(what) {
        if (map.kind != YamlNode::Kind::Map) {
            throw Refusal{map.mark, QStringLiteral("%1 is a mapping of %2")
                                        .arg(what, QString::fromStdString(joined(known)))};
        }
        for (std::size_t i = 0; i + 1 < map.items.size(); i += 2) {
            const YamlNode& key = map.items[i];
            const auto name = std::find_if(known.begin(), known.end(), [&](const char* field) {
                return key.kind == YamlNode::Kind::Scalar && key.value == field;
            });
            if (name == known.end()) {
                throw Refusal{key.mark, QStringLiteral("\"%1\" is no field of %2, which has %3")
                                            .arg(fromStd(key.value), what,
                                                 QString::fromStdString(joined(known)))};
            }
            if (!m_fields.emplace(*name, &map.items[i + 1]).second) {
                throw Refusal{key.mark,
                              QStringLiteral("\"%1\" is given twice").arg(QLatin1String(*name))};
            }
        }
    }

    const YamlNode* optional(const char* name) const {
        const auto field = m_fields.find(name);
        return field != m_fields.end() ? field->second : nullptr;
    }
    const YamlNode& required(const char* name, const QString& hint = {}) const {
        if (const YamlNode* field = optional(name)) {
            return *field;
        }
        throw Refusal{m_map.mark,
                      QStringLiteral("%1 has no \"%2\"%3").arg(m_what, QLatin1String(name), hint)};
    }

private:
    static std::string joined(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names) {
            text += (text.empty() ? "" : name == *std::prev(names.end()) ? " and " : ", ");
            text += name;
        }
        return text;
    }

    const YamlNode& m_map;
    QString m_what;
    std::map<std::string, const YamlNode*> m_fields;
};

const std::string& scalarOf(const YamlNode& node, const QString& what) {
    if (node.kind != YamlNode::Kind::Scalar) {
        throw Refusal{node.mark,
                      QStringLiteral("%1 is a single value, not a list or a mapping").arg(what)};
    }
    return node.value;
}

const std::vector<YamlNode>& itemsOf(const YamlNode& node, const QString& what) {
    if (node.kind != YamlNode::Kind::Sequence) {
        throw Refusal{node.mark, QStringLiteral("%1 is a list ([] when empty)").arg(what)};
    }
    return node.items;
}

// A decimal number without sign or padding, as the format, slot and length fields are written.
std::optional<int> numberOf(const std::string& text, std::size_t maxDigits = 4) {
    if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

TextEncoding encodingNamed(const YamlNode& node) {
    const QString name = fromStd(scalarOf(node, QStringLiteral("an encoding")));
    for (const EncodingName& row : kEncodingNames) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0) {
            return row.encoding;
        }
    }
    throw Refusal{node.mark, QStringLiteral("\"%1\" is no encoding; an encoding is code page, "
                                            "UTF-8 BOM, UTF-16LE BOM or UTF-16BE BOM")
                                 .arg(name)};
}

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
    const Fields files(*node, QStringLiteral("an encoding per file"),
                       {kFileNames[0], kFileNames[1], kFileNames[2]});
    for (std::size_t i = 0; i < kSlotFiles.size(); ++i) {
        if (const YamlNode* file = files.optional(kFileNames[i])) {
            encodings[i] = encodingNamed(*file);
        }
    }
    return encodings;
}

int slotNumberOf(const YamlNode& node) {
    const std::string& text = scalarOf(node, QStringLiteral("a slot number"));
    const std::optional<int> slot = numberOf(text);
    if (!slot || !SlotsInUse().contains(*slot)) {
        throw Refusal{node.mark, NotASlotText(fromStd(text))};
    }
    return *slot;
}

// The first noncharacter of `text`, which the YAML writer would put U+FFFD in place of.
std::optional<char32_t> noncharacterIn(const QString& text) {
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isNonCharacter(character)) {
            return character;
        }
    }
    return std::nullopt;
}

QString textLineOf(const YamlNode& node) {
    if (node.kind != YamlNode::Kind::Scalar) {
        throw Refusal{node.mark, QStringLiteral("a text line is one string; write it in double "
                                                "quotes (\"~\" and \"null\" too)")};
    }
    bool valid = false;
    const QString line = fromStd(node.value, &valid);
    if (!valid) {
        throw Refusal{node.mark, QStringLiteral("the text is not valid UTF-8")};
    }
    if (line.contains(u'\n') || line.contains(u'\r')) {
        throw Refusal{node.mark, QStringLiteral("a text line cannot hold a line break; each "
                                                "line is an item of its own")};
    }
    if (const std::optional<char32_t> character = noncharacterIn(line)) {
        throw Refusal{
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
    const Fields fields(node, QStringLiteral("a line kept as its bytes"), {"bytes", "length"});
    const YamlNode& bytesNode = fields.required("bytes");
    std::string digits = scalarOf(bytesNode, QStringLiteral("its bytes"));
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    if (digits.size() % 2 != 0 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        throw Refusal{bytesNode.mark, QStringLiteral("\"%1\" is not bytes in hex, two digits a "
                                                     "byte, such as \"83 41\"")
                                          .arg(fromStd(bytesNode.value))};
    }
    KeptLine line;
    line.bytes = QByteArray::fromHex(QByteArray::fromStdString(digits));
    const YamlNode& lengthNode = fields.required("length");
    const std::optional<int> length =
        numberOf(scalarOf(lengthNode, QStringLiteral("a length")), kMaxLengthDigits);
    // Each character takes at least a byte.
    if (!length || *length > line.bytes.size()) {
        throw Refusal{lengthNode.mark, QStringLiteral("the length of a line is its number of "
                                                      "characters, from 0 to its number of "
                                                      "bytes (%1)")
                                           .arg(line.bytes.size())};
    }
    line.length = *length;
    return line;
}

KeyStroke strokeOf(const YamlNode& node) {
    const ParsedStrokeName parsed = ParseStrokeName(scalarOf(node, QStringLiteral("a stroke")));
    if (!parsed.stroke) {
        throw Refusal{node.mark, fromStd(parsed.error)};
    }
    if (parsed.stroke->modifier == kStrokeTerminator) {
        throw Refusal{node.mark,
                      QStringLiteral("\"%1\" cannot be programmed: %2")
                          .arg(fromStd(node.value), StrokeFaultReason(StrokeFault::Terminator))};
    }
    return *parsed.stroke;
}

// A numeric-pad digit clicked with Alt locked, NumLock on and neither Ctrl nor Shift joins an
// Alt code, whose one line of text stands for all its digits.
bool joinsAltCode(const KeyStroke& stroke) {
    const KeyboardKey* key = findKeyOfUsage(stroke.usage);
    return key != nullptr && key->kind == KeyKind::PadDigit &&
           (stroke.modifier & ModBit::AnyAlt) != 0 && (stroke.modifier & ModBit::NumLock) != 0 &&
           (stroke.modifier & (ModBit::AnyCtrl | ModBit::AnyShift)) == 0;
}

// The text of a slot given by its strokes alone: one line per stroke, as the editor shows it.
QString editorTextOf(const KeyStroke& stroke, const YamlNode& node) {
    if (joinsAltCode(stroke)) {
        throw Refusal{node.mark,
                      QStringLiteral("\"%1\" is a digit of an Alt code, whose text depends on the "
                                     "order of the clicks: give the slot's text")
                          .arg(fromStd(node.value))};
    }
    const std::optional<QString> text = EditorStrokeText(stroke);
    if (!text) {
        throw Refusal{node.mark, QStringLiteral("no key of the editor sends \"%1\", so it has no "
                                                "text of its own: give the slot's text")
                                     .arg(fromStd(node.value))};
    }
    return *text;
}

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Where the parts of a slot stand in the document, to name them in a refusal.
struct SlotSources {
    const YamlNode& slot;
    const YamlNode* text;               // nullptr when the slot gives no text
    const YamlNode& strokes;            // the list
    std::vector<const YamlNode*> lines; // each text line's item, or the stroke it was made from
};

// Each file must come back from its bytes as the lines it was written from, in the same
// encoding, and the kept lines as their bytes: an encoding that cannot hold a character, a
// first line that would read as a byte-order mark, or kept bytes that are not one whole line
// are refused at that line. The kept lines take their text from what is read back.
void readBack(MacroSlot& slot, const SlotSources& sources) {
    for (const SlotFile file : kSlotFiles) {
        const QStringList lines = slot.linesOf(file);
        const QByteArray bytes = slot.bytesOf(file);
        TextEncoding encoding = TextEncoding::Ansi;
        const QStringList again = TStrings::SplitLines(TStrings::DecodeFileText(bytes, encoding));
        const QList<QByteArray> lineBytes = TStrings::LineBytes(bytes, encoding);
        const bool keeps = file == SlotFile::KeyCode;
        qsizetype index = 0;
        const auto comesBack = [&] {
            const auto kept = keeps ? slot.kept.find(index) : slot.kept.end();
            return kept != slot.kept.end() ? lineBytes[index] == kept->second.bytes
                                           : again[index] == lines[index];
        };
        if (encoding == slot.encodingOf(file)) {
            while (index < std::min(again.size(), lineBytes.size()) && comesBack()) {
                ++index;
            }
            if (index == lines.size() && again.size() == index && lineBytes.size() == index) {
                if (keeps) {
                    for (const auto& kept : slot.kept) {
                        slot.text[kept.first] = again[kept.first];
                    }
                }
                continue;
            }
        }
        const auto at = static_cast<std::size_t>(index);
        const bool onTextLine = keeps && at < sources.lines.size();
        const QString encodingName =
            slot.encodingOf(file) == TextEncoding::Ansi
                ? QStringLiteral("the code page %1").arg(QLatin1String(AnsiCodec::codePageName()))
                : QLatin1String(nameOf(slot.encodingOf(file)));
        throw Refusal{
            onTextLine ? sources.lines[at]->mark : sources.slot.mark,
            onTextLine && slot.kept.contains(index)
                ? QStringLiteral("the KeyCode file, in %1, would not give these bytes back as "
                                 "one line: they hold a line break, part of a character, or a "
                                 "byte-order mark that would open the file")
                      .arg(encodingName)
                : QStringLiteral("the %1 file's encoding, %2, cannot hold this text as it "
                                 "stands")
                      .arg(QLatin1String(kFileNames[static_cast<std::size_t>(file)]),
                           encodingName)};
    }
}

// The code page the document's files were written in must be the one in use, unless their
// text is ASCII, which every code page writes alike.
void checkCodePage(const QByteArray& documentCodePage, const YamlNode* codePageNode,
                   const MacroSlot& slot, const std::vector<const YamlNode*>& lineSources) {
    const QByteArray inUse = AnsiCodec::codePageName();
    // UTF-8 goes by two names.
    const auto sameCodePage = [](QByteArray a, QByteArray b) {
        for (QByteArray* name : {&a, &b}) {
            *name = name->toUpper().replace("UTF8", "UTF-8");
        }
        return a == b;
    };
    if (documentCodePage.isEmpty() || sameCodePage(documentCodePage, inUse) ||
        slot.encodingOf(SlotFile::KeyCode) != TextEncoding::Ansi) {
        return;
    }
    for (qsizetype i = 0; i < slot.text.size(); ++i) {
        // Kept bytes are written as they are, in any code page.
        if (isAscii(slot.text[i]) || slot.kept.contains(i)) {
            continue;
        }
        throw Refusal{lineSources[static_cast<std::size_t>(i)]->mark,
                      QStringLiteral("this text was in the code page %1 (\"codepage\" on "
                                     "line %2), but the code page here is %3: start "
                                     "padprog-cli with PADPROG_CODEPAGE=%1 to write it as "
                                     "it was, or set codepage to %3 to write it in %3")
                          .arg(QLatin1String(documentCodePage))
                          .arg(codePageNode->mark.line + 1)
                          .arg(QLatin1String(inUse))};
    }
}

// Where a problem with a line of a slot file (or the file as a whole, line 0) comes from.
const YamlNode& sourceOf(const SlotProblem& problem, const SlotSources& sources) {
    const auto index = static_cast<std::size_t>(problem.line - 1);
    switch (problem.file) {
    case SlotFile::KeyNum:
        return problem.line > 0 && index < sources.strokes.items.size()
                   ? sources.strokes.items[index]
                   : sources.strokes;
    case SlotFile::KeyCode:
    case SlotFile::LineBuf:
        if (problem.line > 0 && index < sources.lines.size()) {
            return *sources.lines[index];
        }
        return sources.text != nullptr ? *sources.text : sources.slot;
    }
    return sources.slot;
}

// The slot's files as import writes them must be ones that padprog opens without a problem
// (CheckSlot, as the window program and padprog-cli list check them).
void checkAsPadprogOpens(const MacroSlot& slot, const SlotSources& sources) {
    std::array<TStrings, kSlotFiles.size()> lists;
    for (const SlotFile file : kSlotFiles) {
        lists[static_cast<std::size_t>(file)].Assign(slot.linesOf(file));
    }
    const auto listOf = [&](SlotFile file) -> const TStrings& {
        return lists[static_cast<std::size_t>(file)];
    };
    const SlotCheck check =
        CheckSlot(listOf(SlotFile::KeyNum), listOf(SlotFile::KeyCode), listOf(SlotFile::LineBuf));
    // A kept line that is not text in the code page here (as it was exported, and will be
    // imported where it is) has no length to check its LineBuf entry against.
    const QList<int> undecoded = TStrings::UndecodedLines(
        slot.bytesOf(SlotFile::KeyCode), slot.encodingOf(SlotFile::KeyCode), slot.text);
    const auto problem =
        std::find_if(check.problems.begin(), check.problems.end(), [&](const SlotProblem& found) {
            return found.file != SlotFile::LineBuf || !undecoded.contains(found.line - 1);
        });
    if (problem == check.problems.end()) {
        return;
    }
    throw Refusal{
        sourceOf(*problem, sources).mark,
        QStringLiteral("padprog would find a problem in slot %1 written so, in its %2 "
                       "file%3: %4")
            .arg(slot.slot)
            .arg(QLatin1String(kFileNames[static_cast<std::size_t>(problem->file)]),
                 problem->line > 0 ? QStringLiteral(", line %1").arg(problem->line) : QString(),
                 problem->reason)};
}

MacroSlot slotOf(const YamlNode& node, const MacroDocument& document,
                 const YamlNode* codePageNode) {
    const Fields fields(node, QStringLiteral("a slot"), {"slot", "encoding", "text", "strokes"});
    MacroSlot slot;
    slot.slot = slotNumberOf(fields.required("slot"));
    slot.encodings = encodingsOf(fields.optional("encoding"));

    const YamlNode& strokesNode = fields.required("strokes", QStringLiteral(" (strokes: [] for "
                                                                            "none)"));
    const std::vector<YamlNode>& strokeNodes = itemsOf(strokesNode, QStringLiteral("strokes"));
    if (strokeNodes.size() > static_cast<std::size_t>(kMaxStrokes)) {
        throw Refusal{strokeNodes[kMaxStrokes].mark,
                      QStringLiteral("slot %1 has %2 strokes, more than the %3 a key holds")
                          .arg(slot.slot)
                          .arg(strokeNodes.size())
                          .arg(kMaxStrokes)};
    }
    for (const YamlNode& stroke : strokeNodes) {
        slot.strokes.push_back(strokeOf(stroke));
    }

    SlotSources sources{node, fields.optional("text"), strokesNode, {}};
    std::vector<const YamlNode*>& lineSources = sources.lines;
    if (const YamlNode* text = sources.text) {
        const std::vector<YamlNode>& lines = itemsOf(*text, QStringLiteral("text"));
        if (lines.size() > static_cast<std::size_t>(kMaxSegments)) {
            throw Refusal{lines[kMaxSegments].mark,
                          QStringLiteral("slot %1 has %2 text lines, more than the %3 display "
                                         "segments a key's files hold")
                              .arg(slot.slot)
                              .arg(lines.size())
                              .arg(kMaxSegments)};
        }
        for (const YamlNode& line : lines) {
            if (line.kind == YamlNode::Kind::Map) {
                // Its text is what its bytes read as (readBack).
                slot.kept.emplace(slot.text.size(), keptLineOf(line));
                slot.text << QString();
            } else {
                slot.text << textLineOf(line);
            }
            lineSources.push_back(&line);
        }
        // Only the text the document gives was in its code page; the editor's text of the
        // strokes is written in the code page in use, as the editor writes it.
        checkCodePage(document.codePage, codePageNode, slot, lineSources);
    } else {
        for (std::size_t i = 0; i < slot.strokes.size(); ++i) {
            slot.text << editorTextOf(slot.strokes[i], strokeNodes[i]);
            lineSources.push_back(&strokeNodes[i]);
        }
    }
    readBack(slot, sources);
    checkAsPadprogOpens(slot, sources);
    return slot;
}

// A code page as iconv names it: "UTF-8", "CP932", "ISO-8859-1".
QByteArray codePageNamed(const YamlNode& node) {
    const std::string& name = scalarOf(node, QStringLiteral("the code page"));
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::string_view("-_.:").find(c) != std::string_view::npos;
    });
    if (!plain) {
        throw Refusal{node.mark, QStringLiteral("\"%1\" is not the name of a code page, such as "
                                                "UTF-8 or CP932")
                                     .arg(fromStd(name))};
    }
    return QByteArray::fromStdString(name);
}

MacroDocument documentOf(const YamlNode& root) {
    const Fields fields(root, QStringLiteral("the document"), {"format", "codepage", "slots"});
    const YamlNode& format = fields.required("format");
    if (numberOf(scalarOf(format, QStringLiteral("the format"))) != kMacroDocumentFormat) {
        throw Refusal{format.mark, QStringLiteral("format %1 is not one this padprog-cli reads; "
                                                  "it reads format %2")
                                       .arg(fromStd(format.value))
                                       .arg(kMacroDocumentFormat)};
    }
    MacroDocument document;
    const YamlNode* codePage = fields.optional("codepage");
    if (codePage != nullptr) {
        document.codePage = codePageNamed(*codePage);
    }
    std::map<int, const YamlNode*> seen;
    for (const YamlNode& node : itemsOf(fields.required("slots"), QStringLiteral("slots"))) {
        MacroSlot slot = slotOf(node, document, codePage);
        const auto [first, isNew] = seen.emplace(slot.slot, &node);
        if (!isNew) {
            throw Refusal{node.mark, QStringLiteral("slot %1 is given twice (first on line %2)")
                                         .arg(slot.slot)
                                         .arg(first->second->mark.line + 1)};
        }
        document.macros.push_back(std::move(slot));
    }
    // Taken, the slots' text is what the code page in use writes: the document's own text
    // agrees with it (checkCodePage), and the text made from strokes is in it.
    document.codePage = AnsiCodec::codePageName();
    return document;
}

// ---- Writing.

// A list one item a line; an empty one as [].
YAML::EMITTER_MANIP listStyle(std::size_t items) {
    return items == 0 ? YAML::Flow : YAML::Block;
}

void writeEncodings(YAML::Emitter& out, const MacroSlot& slot) {
    const auto& encodings = slot.encodings;
    const bool alike = std::all_of(encodings.begin(), encodings.end(), [&](TextEncoding encoding) {
        return encoding == encodings.front();
    });
    if (alike && encodings.front() == TextEncoding::Ansi) {
        return;
    }
    out << YAML::Key << "encoding" << YAML::Value;
    if (alike) {
        out << nameOf(encodings.front());
        return;
    }
    out << YAML::BeginMap;
    for (std::size_t i = 0; i < kSlotFiles.size(); ++i) {
        out << YAML::Key << kFileNames[i] << YAML::Value << nameOf(encodings[i]);
    }
    out << YAML::EndMap;
}

} // namespace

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
    if (file != SlotFile::KeyCode || kept.empty()) {
        return TStrings::EncodeFileText(linesOf(file), encoding);
    }
    // Line by line: the kept ones as they are, the others encoded, each with its line break.
    QByteArray bytes = TStrings::EncodeFileText({}, encoding); // the byte-order mark, if any
    const qsizetype markSize = bytes.size();
    const QByteArray lineBreak = TStrings::EncodeFileText({QString()}, encoding).sliced(markSize);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto keptLine = kept.find(i);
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
    slot.text = content.keyCode.mid(0, kMaxSegments);
    slot.strokes = content.strokes;
    const TextEncoding encoding = slot.encodingOf(SlotFile::KeyCode);
    const QList<int> undecoded = TStrings::UndecodedLines(keyCodeFile, encoding, content.keyCode);
    const QList<QByteArray> lineBytes = TStrings::LineBytes(keyCodeFile, encoding);
    for (qsizetype i = 0; i < std::min(slot.text.size(), lineBytes.size()); ++i) {
        if (!undecoded.contains(static_cast<int>(i)) && !noncharacterIn(slot.text[i])) {
            continue;
        }
        // Its LineBuf entry where that can be one, else the length padprog gives it.
        const std::optional<std::int32_t> recorded =
            i < content.lineBuf.size() ? TryStrToInt(content.lineBuf[i]) : std::nullopt;
        const bool fits = recorded && *recorded >= 0 && *recorded <= lineBytes[i].size();
        slot.kept.emplace(
            i, KeptLine{lineBytes[i],
                        fits ? *recorded : static_cast<std::int32_t>(slot.text[i].size())});
    }
    return slot;
}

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

std::optional<QString> DocumentSizeProblem(qint64 size) {
    if (size <= kMaxMacroDocumentBytes) {
        return std::nullopt;
    }
    return QStringLiteral("the file is %1 bytes long; a keypad's macros take a few kilobytes, "
                          "and more than %2 bytes are not read")
        .arg(size)
        .arg(kMaxMacroDocumentBytes);
}

QByteArray WriteMacroDocument(const MacroDocument& document) {
    YAML::Emitter out;
    out.SetIndent(2);
    out << YAML::Comment(kHeading) << YAML::BeginMap;
    out << YAML::Key << "format" << YAML::Value << kMacroDocumentFormat;
    out << YAML::Key << "codepage" << YAML::Value << document.codePage.toStdString();
    out << YAML::Key << "slots" << YAML::Value << YAML::BeginSeq;
    for (const MacroSlot& slot : document.macros) {
        out << YAML::BeginMap;
        out << YAML::Key << "slot" << YAML::Value << slot.slot
            << YAML::Comment(toStd(SlotKeyText(slot.slot)));
        writeEncodings(out, slot);
        out << YAML::Key << "text" << YAML::Value << listStyle(slot.text.size()) << YAML::BeginSeq;
        for (qsizetype i = 0; i < slot.text.size(); ++i) {
            const auto kept = slot.kept.find(i);
            if (kept == slot.kept.end()) {
                out << YAML::DoubleQuoted << toStd(slot.text[i]);
                continue;
            }
            out << YAML::Flow << YAML::BeginMap;
            out << YAML::Key << "bytes" << YAML::Value << YAML::DoubleQuoted
                << kept->second.bytes.toHex(' ').toUpper().toStdString();
            out << YAML::Key << "length" << YAML::Value << kept->second.length;
            out << YAML::EndMap;
        }
        out << YAML::EndSeq;
        out << YAML::Key << "strokes" << YAML::Value << listStyle(slot.strokes.size())
            << YAML::BeginSeq;
        for (const KeyStroke& stroke : slot.strokes) {
            out << StrokeName(stroke);
        }
        out << YAML::EndSeq << YAML::EndMap;
    }
    out << YAML::EndSeq << YAML::EndMap;
    return QByteArray(out.c_str(), static_cast<qsizetype>(out.size())) + '\n';
}

std::variant<MacroDocument, DocumentProblem> ReadMacroDocument(const QByteArray& bytes) {
    try {
        if (const std::optional<QString> problem = DocumentSizeProblem(bytes.size())) {
            throw Refusal{YAML::Mark(), *problem};
        }
        return documentOf(parseTree(bytes));
    } catch (const Refusal& refusal) {
        return DocumentProblem{std::max(refusal.mark.line, 0) + 1,
                               std::max(refusal.mark.column, 0) + 1, refusal.message};
    }
}
