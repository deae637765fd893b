#pragma once

// Writing a macro document (MacroDocument.h) as padprog-cli export does.
//
// Errors: none; every document is written. A document that ReadMacroDocument
// (MacroDocumentSchema.h) took reads back the same from what this writes.

#include "cli/MacroDocument.h"

#include <QByteArray>

// The document in UTF-8 YAML under a heading comment, each slot headed by a comment naming
// its key. A slot whose files are all in the code page leaves out its encoding; strokes are
// written by name (StrokeName), kept lines as their bytes in hex and their length.
QByteArray WriteMacroDocument(const MacroDocument& document);
