// Fuzz target: the importer's reading of a macro document, which is outside input. Whatever
// the bytes, reading ends in a document or a problem with a position inside the file, without
// a crash. A document it takes is written again and reads back the same, and writing that
// gives the same bytes: what import takes, export can give back. Export, reading the files
// import writes for a slot, gives a slot whose files are those same bytes.

#include "cli/MacroDocument.h"
#include "cli/MacroDocumentSchema.h"
#include "cli/MacroDocumentWriter.h"
#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool sameSlots(const MacroDocument& a, const MacroDocument& b) {
    if (a.macros.size() != b.macros.size() || a.codePage != b.codePage) {
        return false;
    }
    for (std::size_t i = 0; i < a.macros.size(); ++i) {
        const MacroSlot& x = a.macros[i];
        const MacroSlot& y = b.macros[i];
        if (x.slot != y.slot || x.encodings != y.encodings || x.text != y.text ||
            x.kept != y.kept || x.strokes != y.strokes) {
            return false;
        }
    }
    return true;
}

// What export makes of the files that import writes for `slot`.
MacroSlot exportedAgain(const MacroSlot& slot) {
    SlotContent content;
    content.slot = slot.slot;
    content.encodings = slot.encodings;
    content.strokes = slot.strokes;
    for (const auto& [file, lines] : {std::pair{SlotFile::KeyCode, &content.keyCode},
                                      std::pair{SlotFile::LineBuf, &content.lineBuf}}) {
        TextEncoding encoding = TextEncoding::Ansi;
        *lines = TStrings::SplitLines(TStrings::DecodeFileText(slot.bytesOf(file), encoding));
    }
    return MacroSlotOf(content, slot.bytesOf(SlotFile::KeyCode));
}

bool sameFiles(const MacroSlot& a, const MacroSlot& b) {
    return std::all_of(kSlotFiles.begin(), kSlotFiles.end(),
                       [&](SlotFile file) { return a.bytesOf(file) == b.bytesOf(file); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("PADPROG_CODEPAGE", "UTF-8");
    AnsiCodec::reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::variant<MacroDocument, DocumentProblem> read = ReadMacroDocument(bytes);
    if (const DocumentProblem* problem = std::get_if<DocumentProblem>(&read)) {
        require(problem->line >= 1 && problem->column >= 1 && !problem->message.isEmpty());
        require(problem->line <= bytes.count('\n') + bytes.count('\r') + 1);
        return 0;
    }
    const MacroDocument& document = std::get<MacroDocument>(read);
    const QByteArray written = WriteMacroDocument(document);
    const std::variant<MacroDocument, DocumentProblem> again = ReadMacroDocument(written);
    require(std::holds_alternative<MacroDocument>(again));
    require(sameSlots(document, std::get<MacroDocument>(again)));
    require(WriteMacroDocument(std::get<MacroDocument>(again)) == written);
    for (const MacroSlot& slot : document.macros) {
        require(sameFiles(exportedAgain(slot), slot));
    }
    return 0;
}
