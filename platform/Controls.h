#pragma once

// The controls windows are built from. Each control is created by its window (TForm::Make)
// and owned by it; its on-screen widget lives and dies with the control. Positions and sizes
// are in pixels relative to the window's client area.

#include "platform/TStrings.h"
#include "platform/Types.h"

#include <QImage>
#include <QString>

class QWidget;
class TForm;

class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // The control's name; it is also the widget's object name.
    QString Name() const;
    void SetName(const QString& name);
    // What assistive technology (a screen reader) calls the control, "Program" or "Shift left";
    // without one, a control is called by its caption or text.
    void SetAccessibleName(const QString& name);

    void SetBounds(int left, int top, int width, int height);
    void SetBounds(const ControlBounds& bounds) {
        SetBounds(bounds.left, bounds.top, bounds.width, bounds.height);
    }
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    // The control's own visibility flag (independent of its window being shown).
    bool Visible() const;
    void SetVisible(bool visible);
    // A disabled control receives no mouse or keyboard input.
    bool Enabled() const;
    void SetEnabled(bool enabled);

    void SetCursor(TCursor cursor);
    void SetFont(const TFont& font);

    // Position in the window's tab order; lower numbers come first.
    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int order);
    void SetFocus();
    // True when the control is its window's focus control.
    bool Focused() const;
    // True while key presses reach the control: its window is the active window and the
    // control is its focus control.
    bool ReceivesKeys() const;

    TForm& Owner() const { return m_owner; }
    // The on-screen widget; for the GUI layer itself.
    QWidget* widget() const { return m_widget; }

protected:
    // Takes ownership of `widget`, which must be a child of the owner's client area.
    TControl(TForm& owner, QWidget* widget);
    // Brings a size the control has put off working out up to date (see TLabel).
    virtual void settleSize() const {}
    friend class TForm; // settles its controls' sizes

private:
    TForm& m_owner;
    QWidget* m_widget; // owned; deleted with the control
    int m_tabOrder = -1;
};

// A picture loaded from a BMP or GIF file.
class TPicture {
public:
    // Loads the file, choosing the format by its extension. On failure throws FileOpenError
    // naming the file and keeps the previous picture.
    void LoadFromFile(const FilePath& fileName);
    // Shows the built-in picture `name` (BuiltinPictures.h), shared with every other picture
    // showing it; fileName() then tells BuiltinPicture(name). Throws FileOpenError as
    // BuiltinImage does.
    void LoadBuiltin(const QString& name);
    void Assign(const QImage& image);
    const QImage& image() const { return m_image; }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    // The file the picture was last loaded from (empty for an assigned picture).
    const QString& fileName() const { return m_fileName; }

    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    QImage m_image;
    QString m_fileName;
    std::function<void()> m_onChange;
};

class TImage final : public TControl {
public:
    explicit TImage(TForm& owner);

    TPicture& Picture() { return m_picture; }
    const TPicture& Picture() const { return m_picture; }
    // Stretch: draw the picture scaled to the control. Transparent: let the picture's
    // transparent colour show what lies below. AutoSize: the control takes the picture's size.
    void SetStretch(bool stretch);
    void SetTransparent(bool transparent);
    void SetAutoSize(bool autoSize);
    bool Stretch() const { return m_stretch; }
    bool Transparent() const { return m_transparent; }

    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    // An image that reacts to the mouse is a button to assistive technology.
    bool Clickable() const { return OnMouseDown || OnMouseUp; }
    // Runs the mouse-down and mouse-up handlers as a left click would (assistive technology
    // presses the image so).
    void Click();

private:
    void pictureChanged();

    TPicture m_picture;
    bool m_stretch = false;
    bool m_transparent = false;
    bool m_autoSize = false;
};

class TLabel final : public TControl {
public:
    explicit TLabel(TForm& owner);
    QString Caption() const;
    // With AutoSize (the default) the label grows or shrinks to fit its caption. A label that
    // cannot be seen (hidden, or on a hidden window) is fitted once it is shown, or when its
    // size is asked for: fitting lays the text out, which loads the fonts it needs.
    void SetCaption(const QString& caption);
    void SetAutoSize(bool autoSize);
    // A transparent label shows what lies below it instead of its colour.
    void SetTransparent(bool transparent);
    void SetColor(const TColor& color);

protected:
    void settleSize() const override;

private:
    bool m_autoSize = true;
};

class TMemo final : public TControl {
public:
    explicit TMemo(TForm& owner);

    // The memo's lines; typing into the memo changes them too.
    TStrings& Lines() { return m_lines; }
    const TStrings& Lines() const { return m_lines; }
    void SetReadOnly(bool readOnly);
    void SetVerticalScrollBar(bool shown);
    // imDisable: no input method composes text in the memo; every key arrives as typed.
    void SetImeMode(TImeMode mode);

    // Runs for every key pressed in the memo, before the memo takes the character. Where the
    // window system reports the physical key, letter and digit keys are known by their
    // position on the keyboard, whatever the layout types there (see TKeyCode).
    TKeyEvent OnKeyDown;

private:
    void showLines();
    void takeTypedText();
    void applyImeMode();

    TStrings m_lines;
    bool m_updatingWidget = false;
    TImeMode m_imeMode = TImeMode::imDontCare;
};

// A one-line edit; its text has no length limit.
class TEdit final : public TControl {
public:
    explicit TEdit(TForm& owner);
    QString Text() const;
    void SetText(const QString& text);
    void SetReadOnly(bool readOnly);
    void SetColor(const TColor& color);
};

class TBitBtn final : public TControl {
public:
    explicit TBitBtn(TForm& owner);
    QString Caption() const;
    void SetCaption(const QString& caption);
    // Presses the button as a click would.
    void Click();

    TNotifyEvent OnClick;
};

class TSpeedButton final : public TControl {
public:
    explicit TSpeedButton(TForm& owner);
    // The picture shown on the button.
    TPicture& Glyph() { return m_glyph; }
    void Click();

    TNotifyEvent OnClick;

private:
    TPicture m_glyph;
};

// A rectangle drawn with a pen (outline) and a brush (fill).
class TShape final : public TControl {
public:
    explicit TShape(TForm& owner);
    TColor BrushColor() const { return m_brush; }
    void SetBrushColor(const TColor& color);
    void SetPenColor(const TColor& color);

private:
    friend class ShapeWidget;
    TColor m_brush = clWhite;
    TColor m_pen = clBlack;
};

// A status bar of one panel. In simple-panel mode it shows its simple text instead.
class TStatusBar final : public TControl {
public:
    explicit TStatusBar(TForm& owner);
    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool simplePanel);
    QString SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString& text);
    // The text the bar shows now.
    QString DisplayedText() const;

private:
    void refresh();

    bool m_simplePanel = false;
    QString m_simpleText;
};
