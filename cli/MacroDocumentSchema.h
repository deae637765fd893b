#pragma once

// Reading a macro document (MacroDocument.h) as padprog-cli import does: what a document may
// hold, checked node by node on its tree (YamlTree.h), and the slot files it would make checked
// before anything is written (MacroSlotChecks.h).
//
// Errors: a refused document is a DocumentProblem, the first problem found with its position;
// any bytes give a document or a problem.

#include "cli/MacroDocument.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

// A keypad's whole set takes a few kilobytes; anything far larger is refused unread.
inline constexpr qsizetype kMaxMacroDocumentBytes = 1024 * 1024;

// Where the document is wrong and why. Line and column count from 1.
struct DocumentProblem {
    int line = 1;
    int column = 1;
    QString message;
};

// Why a file of `size` bytes is not read as a document; nullopt when it may be.
std::optional<QString> DocumentSizeProblem(qint64 size);

// Reads a document (UTF-8 or UTF-16 YAML) and checks it: its form, the slot numbers (each a
// slot a key uses, each once), the stroke names, at most kMaxStrokes strokes and kMaxSegments
// text lines per slot, no modifier byte of 255, text that each file's encoding holds, and files
// that padprog opens without a problem (CheckSlot). The text of the files without a byte-order
// mark is written in the code page in use (AnsiCodec); a document from another code page is
// refused when it gives such a file text beyond ASCII, which would change.
std::variant<MacroDocument, DocumentProblem> ReadMacroDocument(const QByteArray& bytes);
