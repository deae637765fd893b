#pragma once

// The checks on the files that a slot of a macro document would make, before import writes
// anything: each file gives back the text it was written from, in its own encoding; the text
// was written in the code page in use; and padprog opens the files without a problem.
//
// Errors: each check throws YamlRefusal at the document's node that the problem comes from (a
// text line, a stroke, or the slot), at the first problem.

#include "cli/MacroDocument.h"
#include "cli/YamlTree.h"

#include <QByteArray>
#include <vector>

// Where the parts of a slot stand in the document, to name them in a refusal. Refers to nodes
// of the document's tree, which must outlive it.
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
void ReadSlotFilesBack(MacroSlot& slot, const SlotSources& sources);

// The code page the document's files were written in, `documentCodePage` (given at
// `codePageNode`; empty when the document names none), must be the one in use for the text of
// a KeyCode file without a byte-order mark, but for ASCII, which every code page writes alike,
// and lines kept as their bytes, which are written as they are.
void CheckSlotCodePage(const QByteArray& documentCodePage, const YamlNode* codePageNode,
                       const MacroSlot& slot, const SlotSources& sources);

// The slot's files as import writes them must be ones that padprog opens without a problem
// (CheckSlot, as the window program and padprog-cli list check them).
void CheckSlotOpensAsWritten(const MacroSlot& slot, const SlotSources& sources);
