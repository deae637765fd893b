#pragma once

// A YAML document read into a tree whose every node keeps its position in the text, so that
// whoever reads the tree can name the line and column of what it refuses. Built on yaml-cpp's
// event parser, a private library of padprog-cli: only its own sources include this header.
//
// Errors: every function here that refuses throws YamlRefusal, with the position of the node
// concerned, at the first problem.

#include <yaml-cpp/mark.h>

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct YamlNode {
    enum class Kind { Null, Scalar, Sequence, Map };
    Kind kind = Kind::Null;
    YAML::Mark mark;             // where the node begins; line and column count from 0
    std::string value;           // a scalar's text, in UTF-8
    std::vector<YamlNode> items; // a sequence's items; a mapping's keys and values, alternating
};

// Why a document is refused, and where; a default YAML::Mark stands for the whole file.
struct YamlRefusal {
    YAML::Mark mark;
    QString message;
};

// The tree of `bytes`, YAML in UTF-8 or UTF-16 holding one document. Refuses what is not YAML,
// no document or a second one, aliases (a document of a few kilobytes could otherwise stand
// for gigabytes), and lists and mappings nested more than `maxNesting` deep, before the parser
// goes further down.
YamlNode ParseYamlTree(const QByteArray& bytes, std::size_t maxNesting);

// UTF-8 as text. A leading U+FEFF is text here, not a byte-order mark to drop; bytes that are
// not UTF-8 become U+FFFD and clear `valid`.
QString FromUtf8(const std::string& text, bool* valid = nullptr);

// The fields of a mapping by name. Refuses a node that is not a mapping, a name that is not
// one of `known` and a field given twice; `what` names the mapping in the messages ("a slot").
// Keeps a reference to `map`, which must outlive it.
class YamlFields {
public:
    YamlFields(const YamlNode& map, const QString& what, std::initializer_list<const char*> known);

    // The field's value; nullptr when the mapping does not give it.
    const YamlNode* optional(const char* name) const;
    // The field's value; refuses a mapping without it, adding `hint` to the message.
    const YamlNode& required(const char* name, const QString& hint = {}) const;

private:
    const YamlNode& m_map;
    QString m_what;
    std::map<std::string, const YamlNode*> m_fields;
};

// The scalar's text; refuses any other node, which `what` names ("a slot number").
const std::string& YamlScalar(const YamlNode& node, const QString& what);

// The list's items; refuses any other node, which `what` names ("strokes").
const std::vector<YamlNode>& YamlItems(const YamlNode& node, const QString& what);
