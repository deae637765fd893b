/*
 * Emits a MacroDocument as UTF-8 YAML with yaml-cpp, in the shape the schema reader takes: a
 * heading comment, then format, codepage and the slots list. Each slot is a map of its number with
 * a comment naming its key, an encoding only when a file is not Ansi, its text lines and its
 * strokes by name. Plain lines are double-quoted, and kept lines become flow maps of hex bytes and
 * length.
 */
#include "cli/MacroDocumentWriter.h"

#include "cli/Commands.h"
#include "device/StrokeNameTable.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kHeading =
    "padprog's macros, from padprog-cli export; padprog-cli import FILE writes them back";

std::string toStd(const QString& text) {
    return text.toUtf8().toStdString();
}

// A list one item a line; an empty one as [].
YAML::EMITTER_MANIP listStyle(std::size_t items) {
    // An empty list goes out as [], which keeps the key present, as the reader requires for
    // strokes.
    return items == 0 ? YAML::Flow : YAML::Block;
}

// When all files are Ansi, the field is left out, which the reader takes back as Ansi. One
// encoding shared by all files is written as one name; otherwise a map gives each file's encoding.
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
        out << EncodingName(encodings.front());
        return;
    }
    out << YAML::BeginMap;
    for (const SlotFile file : kSlotFiles) {
        out << YAML::Key << SlotFileName(file) << YAML::Value
            << EncodingName(slot.encodingOf(file));
    }
    out << YAML::EndMap;
}

} // namespace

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
                // Double quotes keep lines such as "~", "null" or ones with leading spaces as
                // strings, as textLineOf needs.
                out << YAML::DoubleQuoted << toStd(slot.text[i]);
                continue;
            }
            out << YAML::Flow << YAML::BeginMap;
            // toHex(' ') writes "83 41", the form keptLineOf takes back after stripping the
            // spaces.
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
    // A final newline is appended to the emitter's text.
    return QByteArray(out.c_str(), static_cast<qsizetype>(out.size())) + '\n';
}
