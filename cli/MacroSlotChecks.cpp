/*
 * Holds the three checks slotOf runs on a slot before import writes anything, each throwing
 * YamlRefusal at the document node its problem comes from, found through SlotSources.
 * ReadSlotFilesBack encodes each file and decodes it again, requiring the same encoding and lines,
 * and fills in kept lines' text. CheckSlotCodePage refuses non-ASCII text written in another code
 * page. CheckSlotOpensAsWritten runs CheckSlot on the three files' lines. Text line i and
 * sources.lines[i] must stay aligned for refusals to land on the right item.
 */
#include "cli/MacroSlotChecks.h"

#include "platform/AnsiCodec.h"
#include "platform/TStrings.h"
#include "storage/SlotFiles.h"

#include <algorithm>

namespace {

bool isAscii(const QString& text) {
    // Tests UTF-16 units, so any character from U+0080 up, surrogate pairs included, makes the
    // text non-ASCII.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Where a problem with a line of a slot file (or the file as a whole, line 0) comes from.
const YamlNode& sourceOf(const SlotProblem& problem, const SlotSources& sources) {
    // problem.line counts from 1, with 0 for the whole file. KeyNum lines map to stroke items, and
    // KeyCode and LineBuf lines map to the line sources. A line out of range falls back to the
    // strokes list, the text list, or the slot when no text was given.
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

} // namespace

void ReadSlotFilesBack(MacroSlot& slot, const SlotSources& sources) {
    for (const SlotFile file : kSlotFiles) {
        const QStringList lines = slot.linesOf(file);
        const QByteArray bytes = slot.bytesOf(file);
        TextEncoding encoding = TextEncoding::Ansi;
        const QStringList again = TStrings::SplitLines(TStrings::DecodeFileText(bytes, encoding));
        const QList<QByteArray> lineBytes = TStrings::LineBytes(bytes, encoding);
        const bool keeps = file == SlotFile::KeyCode;
        qsizetype index = 0;
        // Compares line `index`: a kept KeyCode line by its raw bytes, any other by its decoded
        // text.
        const auto comesBack = [&] {
            const auto kept = keeps ? slot.kept.find(index) : slot.kept.end();
            return kept != slot.kept.end() ? lineBytes[index] == kept->second.bytes
                                           : again[index] == lines[index];
        };
        // The encoding DecodeFileText leaves must be the file's own, for instance not a byte-order
        // mark read from a code-page file; otherwise index stays 0 and the refusal falls on the
        // first line.
        if (encoding == slot.encodingOf(file)) {
            while (index < std::min(again.size(), lineBytes.size()) && comesBack()) {
                ++index;
            }
            // Every line must match and all three counts agree. A kept line holding a line break
            // gives one line more, so the counts differ and the file is refused. Only on success
            // do kept lines take their decoded text.
            if (index == lines.size() && again.size() == index && lineBytes.size() == index) {
                if (keeps) {
                    for (const auto& kept : slot.kept) {
                        slot.text[kept.first] = again[kept.first];
                    }
                }
                continue;
            }
        }
        // index is the first line that did not come back; the refusal lands on that line only for
        // a KeyCode text line, otherwise on the slot.
        const auto at = static_cast<std::size_t>(index);
        const bool onTextLine = keeps && at < sources.lines.size();
        const QString encodingName =
            slot.encodingOf(file) == TextEncoding::Ansi
                ? QStringLiteral("the code page %1").arg(QLatin1String(AnsiCodec::codePageName()))
                : QLatin1String(EncodingName(slot.encodingOf(file)));
        throw YamlRefusal{
            onTextLine ? sources.lines[at]->mark : sources.slot.mark,
            onTextLine && slot.kept.contains(index)
                ? QStringLiteral("the KeyCode file, in %1, would not give these bytes back as "
                                 "one line: they hold a line break, part of a character, or a "
                                 "byte-order mark that would open the file")
                      .arg(encodingName)
                : QStringLiteral("the %1 file's encoding, %2, cannot hold this text as it "
                                 "stands")
                      .arg(QLatin1String(SlotFileName(file)), encodingName)};
    }
}

void CheckSlotCodePage(const QByteArray& documentCodePage, const YamlNode* codePageNode,
                       const MacroSlot& slot, const SlotSources& sources) {
    const QByteArray inUse = AnsiCodec::codePageName();
    // UTF-8 goes by two names.
    const auto sameCodePage = [](QByteArray a, QByteArray b) {
        for (QByteArray* name : {&a, &b}) {
            *name = name->toUpper().replace("UTF8", "UTF-8");
        }
        return a == b;
    };
    // Nothing is checked when the document names no code page or the one in use, or when the
    // KeyCode file uses a byte-order-mark encoding, which does not depend on the code page.
    if (documentCodePage.isEmpty() || sameCodePage(documentCodePage, inUse) ||
        slot.encodingOf(SlotFile::KeyCode) != TextEncoding::Ansi) {
        return;
    }
    for (qsizetype i = 0; i < slot.text.size(); ++i) {
        // Kept bytes are written as they are, in any code page.
        if (isAscii(slot.text[i]) || slot.kept.contains(i)) {
            continue;
        }
        throw YamlRefusal{sources.lines[static_cast<std::size_t>(i)]->mark,
                          QStringLiteral("this text was in the code page %1 (\"codepage\" on "
                                         "line %2), but the code page here is %3: start "
                                         "padprog-cli with PADPROG_CODEPAGE=%1 to write it as "
                                         "it was, or set codepage to %3 to write it in %3")
                              .arg(QLatin1String(documentCodePage))
                              .arg(codePageNode->mark.line + 1)
                              .arg(QLatin1String(inUse))};
    }
}

void CheckSlotOpensAsWritten(const MacroSlot& slot, const SlotSources& sources) {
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
    // undecoded holds zero-based KeyCode line indexes, hence found.line - 1. A LineBuf problem at
    // such a line is passed over, and the first other problem is refused.
    const auto problem =
        std::find_if(check.problems.begin(), check.problems.end(), [&](const SlotProblem& found) {
            return found.file != SlotFile::LineBuf || !undecoded.contains(found.line - 1);
        });
    if (problem == check.problems.end()) {
        return;
    }
    throw YamlRefusal{
        sourceOf(*problem, sources).mark,
        QStringLiteral("padprog would find a problem in slot %1 written so, in its %2 "
                       "file%3: %4")
            .arg(slot.slot)
            .arg(QLatin1String(SlotFileName(problem->file)),
                 problem->line > 0 ? QStringLiteral(", line %1").arg(problem->line) : QString(),
                 problem->reason)};
}
