/*
 * Names a slot's three files, checks their line lists against each other and against the record's
 * limits, and reads and writes whole slots. Checking collects every finding as a SlotProblem
 * rather than stopping at the first one. CheckSlot runs the decoding checks first, then strokes,
 * segment count, lengths, and strokes against text, and the problems appear in that order.
 * ReadSlot loads the files under the folder's read lock before checking them. WriteSlot encodes
 * each list in its own encoding and hands the three to SaveSlotFiles.
 */
#include "storage/SlotFiles.h"

#include "device/ProgRecord.h"
#include "platform/AnsiCodec.h"
#include "platform/FileReplace.h"
#include "storage/SlotJournal.h"

#include <QStringBuilder>
#include <charconv>
#include <limits>
#include <string>

namespace {

// Each stem starts with a backslash because it is appended to appPath, so for slot 8 KeyNum gives
// "\log\KeyNum8.txt". The empty result is reached only for a value outside the enum.
const char* stemOf(SlotFile file) {
    switch (file) {
    case SlotFile::KeyCode:
        return "\\log\\KeyCode";
    case SlotFile::KeyNum:
        return "\\log\\KeyNum";
    case SlotFile::LineBuf:
        return "\\log\\LineBuf";
    }
    return "";
}

// An Ansi file was decoded with the configured code page, so the message names that page. A file
// with a byte-order mark was decoded in the encoding the mark names.
QString undecodedReason(TextEncoding encoding) {
    if (encoding == TextEncoding::Ansi) {
        return QStringLiteral(
                   "it is not text in the code page %1: what does not decode shows as \uFFFD, and "
                   "pressing Program would write that over the file's bytes. If the slot files "
                   "come from Windows, start padprog with PADPROG_CODEPAGE set to their code "
                   "page (PADPROG_CODEPAGE=CP932 for Japanese Windows).")
            .arg(QString::fromLatin1(AnsiCodec::codePageName()));
    }
    return QStringLiteral("it is not valid text in the encoding its byte-order mark names: what "
                          "does not decode shows as \uFFFD, and pressing Program would write "
                          "that over the file's bytes.");
}

void checkDecoding(SlotFile file, const TStrings& list, QList<SlotProblem>& problems) {
    if (list.undecodedLines().isEmpty()) {
        return;
    }
    // Every line's problem shares the one text.
    const QString reason = undecodedReason(list.encoding());
    // undecodedLines() holds indices from 0; the + 1 gives the 1-based line.
    for (const int index : list.undecodedLines()) {
        problems.append({file, index + 1, reason});
    }
}

void checkStrokes(const TStrings& keyNum, QList<SlotProblem>& problems) {
    if (keyNum.Count() > kMaxStrokes) {
        problems.append({SlotFile::KeyNum, 0,
                         QStringLiteral("it holds %1 keystrokes, more than the %2 a key holds: "
                                        "Program refuses the macro until strokes are deleted.")
                             .arg(keyNum.Count())
                             .arg(kMaxStrokes)});
    }
    // A problem for every line of a file edited by hand: each text is joined in one step.
    for (int i = 0; i < keyNum.Count(); ++i) {
        const QString& line = keyNum.Strings(i);
        if (const std::optional<StrokeFault> fault = StrokeLineFault(line)) {
            problems.append(
                {SlotFile::KeyNum, i + 1,
                 u'"' % line % u"\" cannot be programmed: " % StrokeFaultReason(*fault) %
                     u" Program refuses the macro until that stroke is deleted."});
        }
    }
}

// A number's decimal digits, kept on the stack to be joined into a problem's text.
class Digits {
public:
    // to_chars writes no terminating zero, so the end pointer minus the start is the digit count.
    // The buffer has digits10 + 2 = 11 characters, enough for "-2147483648".
    explicit Digits(std::int32_t value)
        : m_size(static_cast<qsizetype>(std::to_chars(m_text.begin(), m_text.end(), value).ptr -
                                        m_text.begin())) {}
    QLatin1StringView view() const { return QLatin1StringView(m_text.data(), m_size); }

private:
    std::array<char, std::numeric_limits<std::int32_t>::digits10 + 2> m_text{}; // sign included
    qsizetype m_size;
};

// lengths[i] is always the KeyCode line's own length in UTF-16 units. A LineBuf line only adds a
// problem when it differs: "abc" with LineBuf "4" reports 4 against 3 and keeps 3.
void checkLengths(const TStrings& keyCode, const TStrings& lineBuf, SlotCheck& check) {
    for (int i = 0; i < check.segments; ++i) {
        const auto length = static_cast<std::int32_t>(keyCode.Strings(i).size());
        check.lengths[static_cast<std::size_t>(i)] = length;
        // A short LineBuf is reported once, after the loop, rather than once per missing line.
        if (i >= lineBuf.Count()) {
            continue;
        }
        const std::optional<std::int32_t> recorded = TryStrToInt(lineBuf.Strings(i));
        if (!recorded) {
            check.problems.append(
                {SlotFile::LineBuf, i + 1,
                 u'"' % lineBuf.Strings(i) % u"\" is not a number; the length of KeyCode line " %
                     Digits(i + 1).view() % u" (" % Digits(length).view() % u") is used."});
        } else if (*recorded != length) {
            check.problems.append(
                {SlotFile::LineBuf, i + 1,
                 Digits(*recorded).view() % u" is not the length of KeyCode line " %
                     Digits(i + 1).view() % u" (" % Digits(length).view() %
                     u"); that length is used."});
        }
    }
    if (lineBuf.Count() < check.segments) {
        check.problems.append(
            {SlotFile::LineBuf, lineBuf.Count() + 1,
             QStringLiteral("it is missing: the file has %1 lines for %2 lines of KeyCode; the "
                            "KeyCode lines' own lengths are used.")
                 .arg(lineBuf.Count())
                 .arg(check.segments)});
    }
    if (lineBuf.Count() > keyCode.Count()) {
        check.problems.append(
            {SlotFile::LineBuf, keyCode.Count() + 1,
             QStringLiteral("it is a line too many: the file has %1 lines where KeyCode has "
                            "%2, as when the slot's files were saved only in part and hold pieces "
                            "of different macros.")
                 .arg(lineBuf.Count())
                 .arg(keyCode.Count())});
    }
}

// "1 line", "2 lines".
QString countText(qsizetype count, const char* singular, const char* plural) {
    // Only exactly 1 takes the singular, so 0 reads "0 lines".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? singular : plural));
}

// The KeyNum lines against the KeyCode lines. Each display segment comes from at least one
// stroke (an Alt code from several); only a last line of held modifiers has none.
void checkStrokesAgainstText(const TStrings& keyNum, const TStrings& keyCode,
                             QList<SlotProblem>& problems) {
    // No text and no strokes is an empty slot and gives no problem.
    const qsizetype codeLines = keyCode.Count();
    const qsizetype strokes = keyNum.Count();
    if (codeLines == 0 && strokes > 0) {
        problems.append({SlotFile::KeyNum, 0,
                         QStringLiteral("it holds %1 but KeyCode holds no text, so the key shows "
                                        "as blank.")
                             .arg(countText(strokes, "stroke", "strokes"))});
    } else if (codeLines > strokes + 1) {
        problems.append({SlotFile::KeyCode, 0,
                         QStringLiteral("it holds %1 of text for only %2 in KeyNum.")
                             .arg(countText(codeLines, "line", "lines"),
                                  countText(strokes, "stroke", "strokes"))});
    }
}

} // namespace

FilePath SlotFilePath(const AnsiString& appPath, SlotFile file, int slot) {
    return FilePathOf(appPath, stemOf(file) + std::to_string(slot) + ".txt");
}

SlotCheck CheckSlot(const TStrings& keyNum, const TStrings& keyCode, const TStrings& lineBuf) {
    SlotCheck check;
    // A file edited by hand can give every line a problem: room for as many as the checks can
    // find is made at once. Besides the lines' own: the counts of strokes, of KeyCode lines and
    // of LineBuf lines, and the strokes against the text.
    constexpr int kProblemsBesidesLines = 4;
    // One slot per undecoded line, one per KeyNum line and one per segment taken. LineBuf gives at
    // most one problem per segment, plus the four file-wide ones.
    check.problems.reserve(keyNum.undecodedLines().size() + keyCode.undecodedLines().size() +
                           lineBuf.undecodedLines().size() + keyNum.Count() +
                           std::min(keyCode.Count(), kMaxSegments) + kProblemsBesidesLines);
    checkDecoding(SlotFile::KeyNum, keyNum, check.problems);
    checkDecoding(SlotFile::KeyCode, keyCode, check.problems);
    checkDecoding(SlotFile::LineBuf, lineBuf, check.problems);
    checkStrokes(keyNum, check.problems);
    check.segments = std::min(keyCode.Count(), kMaxSegments);
    if (keyCode.Count() > kMaxSegments) {
        check.problems.append(
            {SlotFile::KeyCode, kMaxSegments + 1,
             QStringLiteral("it holds %1 lines, more than the %2 display segments a macro has: "
                            "the editor shows the first %2, and Program saves only those.")
                 .arg(keyCode.Count())
                 .arg(kMaxSegments)});
    }
    checkLengths(keyCode, lineBuf, check);
    checkStrokesAgainstText(keyNum, keyCode, check.problems);
    return check;
}

SlotCheck ReadSlot(const AnsiString& appPath, int slot, TStrings& keyNum, TStrings& keyCode,
                   TStrings& lineBuf) {
    // The lock is held across all three loads, so no save replaces a file between them. Taking it
    // first completes or undoes a save cut short, if one left its record.
    const SlotFolderReadLock lock(appPath);
    // A throw from one load leaves the lists after it untouched.
    keyNum.LoadFromFile(SlotFilePath(appPath, SlotFile::KeyNum, slot));
    keyCode.LoadFromFile(SlotFilePath(appPath, SlotFile::KeyCode, slot));
    lineBuf.LoadFromFile(SlotFilePath(appPath, SlotFile::LineBuf, slot));
    return CheckSlot(keyNum, keyCode, lineBuf);
}

QString DescribeSlotProblem(const AnsiString& appPath, int slot, const SlotProblem& problem) {
    const QString file = SlotFilePath(appPath, problem.file, slot).text();
    return problem.line > 0 ? QStringLiteral("\"%1\", line %2: %3")
                                  .arg(file)
                                  .arg(problem.line)
                                  .arg(problem.reason)
                            : QStringLiteral("\"%1\": %2").arg(file, problem.reason);
}

bool TestSlot(const AnsiString& appPath, int slot, TStrings& scratch) {
    scratch.LoadFromFile(SlotFilePath(appPath, SlotFile::KeyCode, slot));
    // A KeyCode file without lines counts as an empty slot, whatever the other two files hold.
    return scratch.Count() > 0;
}

void RegenerateLineBuf(TStrings& lineBuf, int keyCodeLines,
                       const std::array<std::int32_t, kMaxSegments>& lineVal) {
    // The check comes before the loop, so lineVal is never indexed past its last entry; 41 lines
    // throw.
    if (keyCodeLines > kMaxSegments) {
        throw SlotFormatError(
            QStringLiteral("The macro has %1 lines of display text; a key's files hold at most %2.")
                .arg(keyCodeLines)
                .arg(kMaxSegments));
    }
    QStringList lines;
    for (int i = 0; i < keyCodeLines; ++i) {
        // The unsigned cast writes a negative entry as its 32-bit unsigned value, so -1 becomes
        // 4294967295.
        lines.append(
            QString::number(static_cast<std::uint32_t>(lineVal[static_cast<std::size_t>(i)])));
    }
    lineBuf.Assign(lines);
}

void WriteSlot(const AnsiString& appPath, int slot, const TStrings& keyCode, const TStrings& keyNum,
               const TStrings& lineBuf) {
    // Each list is encoded in the encoding it carries, so a file read with a byte-order mark or a
    // code page is written back the same way.
    const auto contentOf = [&](SlotFile file, const TStrings& list) {
        return FileContent{SlotFilePath(appPath, file, slot),
                           TStrings::EncodeFileText(list.lines(), list.encoding())};
    };
    // The array follows kSlotFiles' order, which is the order the files are written in.
    const FileContent files[] = {
        contentOf(SlotFile::KeyCode, keyCode),
        contentOf(SlotFile::KeyNum, keyNum),
        contentOf(SlotFile::LineBuf, lineBuf),
    };
    // SaveSlotFiles takes the folder lock, recovers any earlier save, records its intent, marks
    // the slot unconfirmed, and only then replaces the files.
    SaveSlotFiles(appPath, slot, files);
}
