#pragma once

#include "platform/TStrings.h"

#include <QString>

// What the keypad window asks of the editor when it opens a key in it. The editor implements
// it, so the keypad window and the shared state reach the editor without knowing its class.
// The lists and texts belong to the editor; references stay valid while it lives.
class EditorWindowLink {
public:
    // The editor's hidden lists KeyNum, KeyCode and LineBuf, which a key's slot files fill.
    virtual TStrings& KeyNumLines() = 0;
    virtual TStrings& KeyCodeLines() = 0;
    virtual TStrings& LineBufLines() = 0;
    // The composed macro text the editor shows (KeyCodex).
    virtual QString KeyCodexText() const = 0;
    virtual void SetKeyCodexText(const QString& text) = 0;
    // The captions of the stroke count (Text_Lines) and of the key's name (Key_Number).
    virtual void SetStrokeCountCaption(const QString& caption) = 0;
    virtual void SetKeyNameCaption(const QString& caption) = 0;
    // Shows the editor window.
    virtual void ShowEditorWindow() = 0;

protected:
    ~EditorWindowLink() = default;
};
