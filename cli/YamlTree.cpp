/*
 * Reads YAML bytes into a YamlNode tree through yaml-cpp's event parser, and gives checked access
 * to that tree. TreeBuilder receives the parser's events and keeps a stack of the sequences and
 * mappings still open. Scalars and nulls join the innermost open one, and each finished container
 * joins its parent, until the outermost node becomes the root. ParseYamlTree drives the parser and
 * turns its exceptions into YamlRefusal; the builder throws YamlRefusal itself. YamlFields,
 * YamlScalar and YamlItems then check a node's kind and a mapping's keys as a reader walks the
 * tree, refusing with the node's mark.
 */
#include "cli/YamlTree.h"

#include <QStringDecoder>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace {

// Collects the parser's events into the tree.
class TreeBuilder final : public YAML::EventHandler {
public:
    explicit TreeBuilder(std::size_t maxNesting) : m_maxNesting(maxNesting) {}

    // Set whenever a node completes while no container is open, which for a single document is its
    // top node.
    std::optional<YamlNode> root;

    void OnDocumentStart(const YAML::Mark& mark) override {
        // Counts the documents; the start of a second one throws with that document's mark, which
        // stops the parse there.
        if (++m_documents > 1) {
            throw YamlRefusal{mark,
                              QStringLiteral("the file holds a second document; it may hold one")};
        }
    }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override {
        add(YamlNode{YamlNode::Kind::Null, mark, {}, {}});
    }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        throw YamlRefusal{mark, QStringLiteral("an alias (*name) is not taken here; write the "
                                               "value out in full")};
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
        // Checked before pushing, so maxNesting is the most containers open at once: with 2, a
        // mapping holding a list is taken, and a third container inside that list is refused at
        // its own mark; 0 refuses any list or mapping.
        if (m_open.size() >= m_maxNesting) {
            throw YamlRefusal{node.mark, QStringLiteral("lists and mappings nest deeper here "
                                                        "than the form of the file has them")};
        }
        m_open.push_back(std::move(node));
    }
    // A container is complete only at its end event, so it is moved off the stack with all its
    // children and appended to its parent, or made the root.
    void close() {
        YamlNode node = std::move(m_open.back());
        m_open.pop_back();
        add(std::move(node));
    }

    std::size_t m_maxNesting;
    // Containers begun and not yet ended, outermost first; new nodes go to the back one.
    std::vector<YamlNode> m_open;
    int m_documents = 0;
};

// "slot, encoding, text and strokes".
std::string joined(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names) {
        text += (text.empty() ? "" : name == *std::prev(names.end()) ? " and " : ", ");
        text += name;
    }
    return text;
}

} // namespace

YamlNode ParseYamlTree(const QByteArray& bytes, std::size_t maxNesting) {
    std::istringstream stream(bytes.toStdString());
    TreeBuilder builder(maxNesting);
    try {
        YAML::Parser parser(stream);
        // Handles documents until the stream ends, or until the builder throws. YamlRefusal is not
        // a YAML::Exception, so the builder's refusals pass the catch below unchanged.
        while (parser.HandleNextDocument(builder)) {
        }
    } catch (const YAML::Exception& error) {
        // The parser's message is decoded as UTF-8, and its mark is kept, so the refusal still
        // points at the fault.
        throw YamlRefusal{error.mark,
                          QStringLiteral("this is not YAML: %1").arg(FromUtf8(error.msg))};
    }
    // No node ever completed with the stack empty, so there is no top node to return.
    if (!builder.root) {
        throw YamlRefusal{YAML::Mark(), QStringLiteral("the file holds no document")};
    }
    return std::move(*builder.root);
}

QString FromUtf8(const std::string& text, bool* valid) {
    // ConvertInitialBom keeps a leading U+FEFF as a character instead of dropping it, and the
    // decoder records invalid bytes as an error.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(QByteArrayView(text));
    if (valid != nullptr) {
        *valid = !decoder.hasError();
    }
    return decoded;
}

YamlFields::YamlFields(const YamlNode& map, const QString& what,
                       std::initializer_list<const char*> known)
    : m_map(map), m_what(what) {
    if (map.kind != YamlNode::Kind::Map) {
        throw YamlRefusal{map.mark, QStringLiteral("%1 is a mapping of %2")
                                        .arg(what, QString::fromStdString(joined(known)))};
    }
    // Items alternate key and value, so keys sit at even places with their value right after; i +
    // 1 < size keeps the value index in range.
    for (std::size_t i = 0; i + 1 < map.items.size(); i += 2) {
        const YamlNode& key = map.items[i];
        // A key that is not a scalar matches no known name, so it is refused as an unknown field.
        const auto name = std::find_if(known.begin(), known.end(), [&](const char* field) {
            return key.kind == YamlNode::Kind::Scalar && key.value == field;
        });
        if (name == known.end()) {
            throw YamlRefusal{key.mark, QStringLiteral("\"%1\" is no field of %2, which has %3")
                                            .arg(FromUtf8(key.value), what,
                                                 QString::fromStdString(joined(known)))};
        }
        // emplace keeps an existing entry and returns false, which marks the second occurrence of
        // a name. The stored pointer points into map.items.
        if (!m_fields.emplace(*name, &map.items[i + 1]).second) {
            throw YamlRefusal{key.mark,
                              QStringLiteral("\"%1\" is given twice").arg(QLatin1String(*name))};
        }
    }
}

const YamlNode* YamlFields::optional(const char* name) const {
    const auto field = m_fields.find(name);
    return field != m_fields.end() ? field->second : nullptr;
}

// The missing field has no position of its own, so the refusal carries the mapping's mark. The
// hint goes right after the quoted name.
const YamlNode& YamlFields::required(const char* name, const QString& hint) const {
    if (const YamlNode* field = optional(name)) {
        return *field;
    }
    throw YamlRefusal{m_map.mark,
                      QStringLiteral("%1 has no \"%2\"%3").arg(m_what, QLatin1String(name), hint)};
}

const std::string& YamlScalar(const YamlNode& node, const QString& what) {
    if (node.kind != YamlNode::Kind::Scalar) {
        throw YamlRefusal{
            node.mark, QStringLiteral("%1 is a single value, not a list or a mapping").arg(what)};
    }
    return node.value;
}

// Only a Sequence passes; scalars, mappings and null nodes are all refused under the name in what.
const std::vector<YamlNode>& YamlItems(const YamlNode& node, const QString& what) {
    if (node.kind != YamlNode::Kind::Sequence) {
        throw YamlRefusal{node.mark, QStringLiteral("%1 is a list ([] when empty)").arg(what)};
    }
    return node.items;
}
