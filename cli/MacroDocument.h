#pragma once

// A keypad's macros as one YAML document: what padprog-cli export writes and import reads.
//
//   format: 1                 the version of this form
//   codepage: UTF-8           the code page of the files without a byte-order mark
//   slots:
//     - slot: 8               # MOD1 7/Home
//       encoding: UTF-8 BOM   the files' encoding: one for all three, or one per file
//       text:                 the KeyCode lines, the display segments
//         - "Shift+A"
//         - {bytes: "53 68 69 66 74 2B 81 68", length: 7}
//       strokes: [LShift+A]   the KeyNum lines, by name (StrokeNameTable.h)
//
// The LineBuf file holds the length of each text line, so it is not written out. A text line
// that its text would not give back byte for byte (bytes that are not text in its file's
// encoding here, text with a noncharacter) is kept as its bytes in hex and its LineBuf entry.
// A slot may leave out its text: it is then one line per stroke, as the editor shows that
// stroke's key.
//
// This unit holds the document's content and how a slot's files are made from it; reading a
// document is MacroDocumentSchema.h, writing one MacroDocumentWriter.h. Errors: none are
// reported here; FilesUnlike counts a file it cannot read among the unlike ones.

#include "device/KeyStroke.h"
#include "platform/TStrings.h"
#include "storage/SlotContent.h"
#include "storage/SlotFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

inline constexpr int kMacroDocumentFormat = 1;

// A KeyCode line kept as the bytes its file holds.
struct KeptLine {
    QByteArray bytes;        // in the file's encoding, without the line break
    std::int32_t length = 0; // its LineBuf entry
    bool operator==(const KeptLine&) const = default;
};

// One slot, as its three files hold it.
struct MacroSlot {
    int slot = 0;
    // Indexed by SlotFile: KeyCode, KeyNum, LineBuf.
    std::array<TextEncoding, kSlotFiles.size()> encodings{TextEncoding::Ansi, TextEncoding::Ansi,
                                                          TextEncoding::Ansi};
    QStringList text;                   // KeyCode lines; a kept line as its bytes read here
    std::map<qsizetype, KeptLine> kept; // the KeyCode lines kept as bytes, by index into text
    std::vector<KeyStroke> strokes;

    TextEncoding encodingOf(SlotFile file) const {
        return encodings[static_cast<std::size_t>(file)];
    }
    // The lines of each file as the editor writes them: the text, a KeyNum line per stroke (its
    // code string as the editor's key sends it) and each text line's length.
    QStringList linesOf(SlotFile file) const;
    // The bytes of each file: linesOf() in its encoding, the kept lines as they are.
    QByteArray bytesOf(SlotFile file) const;
};

// The slot as padprog opens its files, `content`; the KeyCode lines whose text would not give
// back their bytes in `keyCodeFile` (the KeyCode file's bytes) are kept as those bytes.
MacroSlot MacroSlotOf(const SlotContent& content, const QByteArray& keyCodeFile);

// The slot's files below `appPath` whose bytes are not those `slot` gives them; a file that
// cannot be read counts among them.
QList<SlotFile> FilesUnlike(const MacroSlot& slot, const AnsiString& appPath);

struct MacroDocument {
    // The code page of the files without a byte-order mark, as the system knows it
    // (AnsiCodec.h); that of the files import writes (the one in use) once the document is read.
    QByteArray codePage;
    std::vector<MacroSlot> macros; // the slots, in the order of the document
};

// The names the document gives the slot files ("KeyCode") and their encodings ("UTF-8 BOM").
const char* SlotFileName(SlotFile file);
const char* EncodingName(TextEncoding encoding);
// The encoding of that name, whatever its letter case; nullopt for none.
std::optional<TextEncoding> EncodingNamed(const QString& name);

// The first noncharacter of `text` (U+FFFE, U+FDD0, ...), which the YAML writer would write as
// U+FFFD; nullopt when there is none.
std::optional<char32_t> NoncharacterIn(const QString& text);
