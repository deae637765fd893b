/*
 * Builds the editor's keyboard window and wires its key images to mouse handlers. The constructor
 * makes the background, labels, buttons, macro field and hidden stroke memos from row tables, each
 * row storing the made control in a TForm2 member through a pointer to member, and defers the key
 * images until first needed. connectKeyImage gives each key either its own handlers from
 * kOwnHandlers or the shared press with KeyMouseUp or NumPadDigitMouseUp. Timer1 is set up
 * disabled, for the modifier keys' double-click window.
 */
#include "editor/TForm2.h"
#include "editor/EditorLayout.h"
#include "platform/Utf8View.h"

#include <algorithm>

namespace {

constexpr int kClientWidth = 976;
constexpr int kClientHeight = 412;
const TFont kFormFont{QStringLiteral("Tahoma"), 11, false, clBlack};
const TFont kCaptionFont{QStringLiteral("Tahoma"), 16, true, clBlack};
const TFont kNumLockFont{QStringLiteral("Tahoma"), 13, true, clBlack};
const TFont kMacroTextFont{QStringLiteral("Tahoma"), 16, true, clBlue};

// One label to make: the member that receives it, its object name, bounds and caption, the caption
// read as UTF-8.
struct LabelRow {
    TLabel* TForm2::*member;
    const char* name;
    int x, y, width, height;
    const char* caption;
};

// One memo to make; every memo is made hidden, whatever these fields say.
struct MemoRow {
    TMemo* TForm2::*member;
    const char* name;
    int x, y, width, height;
    bool readOnly;
    bool scrollBar;
    int tabOrder;
};

// The button's click runs onClick on this form; its glyph is loaded from editor/ plus its name.
struct ButtonRow {
    TSpeedButton* TForm2::*member;
    const char* name;
    ControlBounds bounds;
    void (TForm2::*onClick)(TObject*);
    const char* accessibleName; // the button's picture carries its Japanese caption
};

// Shared by the four labels in kLabels so they sit in one row.
constexpr int kCaptionTop = 337;
constexpr int kCaptionHeight = 19;
const LabelRow kLabels[] = {
    {&TForm2::Label38, "Label38", 22, kCaptionTop, 94, kCaptionHeight, "Characters:"},
    {&TForm2::Text_Lines, "Text_Lines", 122, kCaptionTop, 10, kCaptionHeight, "0"},
    {&TForm2::Label138, "Label138", 174, kCaptionTop, 36, kCaptionHeight, "Key:"},
    {&TForm2::Key_Number, "Key_Number", 233, kCaptionTop, 10, kCaptionHeight, "0"},
};

// Tab orders 0, 1, 2 and 4 leave 3 for KeyCodex, set in buildControls. KeyCode, KeyNum and
// Hex_Text are made read-only; LineBuf alone is editable and has no scroll bar.
const MemoRow kMemos[] = {
    {&TForm2::KeyCode, "KeyCode", 500, 77, 195, 68, true, true, 0},
    {&TForm2::KeyNum, "KeyNum", 500, 151, 195, 70, true, true, 1},
    {&TForm2::Hex_Text, "Hex_Text", 500, 4, 195, 67, true, true, 2},
    {&TForm2::LineBuf, "LineBuf", 500, 227, 195, 65, false, false, 4},
};

// Captions of the hidden stroke lists, left of the lists they name; never shown.
constexpr int kListCaptionLeft = 440;
// Their tops, 151 and 4, match KeyNum's and Hex_Text's in kMemos.
const LabelRow kHiddenLabels[] = {
    {&TForm2::Dec_Label, "Dec_Label", kListCaptionLeft, 151, 56, 13, "十進制"},
    {&TForm2::Hex_Label, "Hex_Label", kListCaptionLeft, 4, 56, 13, "十六進制"},
};

const ButtonRow kButtons[] = {
    {&TForm2::SpeedButton1, "SpeedButton1", kCancelButtonBounds, &TForm2::SpeedButton1Click,
     "Cancel"},
    {&TForm2::SpeedButton2, "SpeedButton2", kProgramButtonBounds, &TForm2::SpeedButton2Click,
     "Program"},
    {&TForm2::SpeedButton3, "SpeedButton3", kDeleteAllButtonBounds, &TForm2::SpeedButton3Click,
     "Delete all"},
    {&TForm2::SpeedButton4, "SpeedButton4", kDeleteLastButtonBounds, &TForm2::SpeedButton4Click,
     "Delete last"},
};

// The keys whose handlers are their own rather than the shared press and release.
using MouseHandler = void (TForm2::*)(TObject*, TMouseButton, TShiftState, int, int);
// Every row sets mouseUp, which connectKeyImage calls without a null check.
struct OwnHandlers {
    std::string_view name;
    MouseHandler mouseDown; // nullptr: the shared press
    MouseHandler mouseUp;
};
// The first three keep the shared press and only replace the release; the six modifier keys
// replace both.
const OwnHandlers kOwnHandlers[] = {
    {"KeyNum1L", nullptr, &TForm2::KeyNum1LMouseUp},
    {"WIN", nullptr, &TForm2::WINMouseUp},
    {"Image2", nullptr, &TForm2::Image2MouseUp},
    {"KeyShift1L", &TForm2::KeyShift1LMouseDown, &TForm2::KeyShift1LMouseUp},
    {"KeyShift2L", &TForm2::KeyShift2LMouseDown, &TForm2::KeyShift2LMouseUp},
    {"KeyCtrl1L", &TForm2::KeyCtrl1LMouseDown, &TForm2::KeyCtrl1LMouseUp},
    {"KeyCtrl2L", &TForm2::KeyCtrl2LMouseDown, &TForm2::KeyCtrl2LMouseUp},
    {"KeyAlt1L", &TForm2::KeyAlt1LMouseDown, &TForm2::KeyAlt1LMouseUp},
    {"KeyAlt2L", &TForm2::KeyAlt2LMouseDown, &TForm2::KeyAlt2LMouseUp},
};

// Linear search by name; nullptr for a key with no row here.
const OwnHandlers* ownHandlersOf(const KeyboardKey& key) {
    const auto* found =
        std::find_if(std::begin(kOwnHandlers), std::end(kOwnHandlers),
                     [&key](const OwnHandlers& row) { return row.name == key.name; });
    return found == std::end(kOwnHandlers) ? nullptr : found;
}

} // namespace

TForm2::TForm2(SharedState& state) : m_state(state) {
    SetCaption(QStringLiteral("109 Key Keyboard"));
    SetClientSize(kClientWidth, kClientHeight);
    SetMinimizeOnlyBorderIcons();
    SetColor(clBtnFace);
    SetFont(kFormFont);
    buildControls();
    SetDoubleBuffered(true);
    // The timer starts disabled: modifierMouseDown enables it, and Timer1Timer and lockModifier
    // disable it and restore kTimer1Interval.
    Timer1.SetEnabled(false);
    Timer1.SetInterval(kTimer1Interval);
    // The timer and close events are forwarded to member functions through lambdas capturing this.
    Timer1.OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

// MakeDeferredControls builds the key images first if they are not yet made. The index is key's
// position in kKeyboardKeys found by pointer difference, so key must be an element of that table,
// not a copy; m_keyImages was filled at the same indices.
TImage& TForm2::keyImage(const KeyboardKey& key) const {
    MakeDeferredControls();
    return *m_keyImages.at(static_cast<std::size_t>(&key - kKeyboardKeys.data()));
}

void TForm2::buildControls() {
    Image1 = &Make<TImage>();
    Image1->SetName(QStringLiteral("Image1"));
    Image1->SetBounds(kKeyboardBounds);
    Image1->SetTransparent(true);
    Image1->Picture().LoadBuiltin(QStringLiteral("editor/background"));
    // The 109 key images are made when the editor is first shown or a key is first looked
    // up: nothing needs them before, and most of the editor's making is theirs.
    DeferControls([this] { buildKeyImages(); });

    // Makes one label, stores it in the row's member and returns it so the hidden labels can be
    // hidden after.
    const auto makeLabel = [this](const LabelRow& row, const TFont& font) -> TLabel& {
        TLabel& label = Make<TLabel>();
        label.SetName(QString::fromLatin1(row.name));
        label.SetBounds(row.x, row.y, row.width, row.height);
        label.SetFont(font);
        label.SetCaption(QString::fromUtf8(row.caption));
        this->*row.member = &label;
        return label;
    };
    for (const LabelRow& row : kLabels) {
        makeLabel(row, kCaptionFont);
    }
    // Hidden labels take the form font, the visible ones the caption font.
    for (const LabelRow& row : kHiddenLabels) {
        makeLabel(row, kFormFont).SetVisible(false);
    }
    Label115 = &Make<TLabel>();
    Label115->SetName(QStringLiteral("Label115"));
    Label115->SetBounds(796, 288, 56, 16);
    Label115->SetFont(kNumLockFont);
    Label115->SetColor(cl3DDkShadow);
    Label115->SetCaption(QStringLiteral("NumLock"));

    NumShape = &Make<TShape>();
    NumShape->SetName(QStringLiteral("NumShape"));
    NumShape->SetBounds(796, 305, 49, 22);
    NumShape->SetPenColor(clNavy);
    NumShape->SetBrushColor(clBlack);

    for (const ButtonRow& row : kButtons) {
        TSpeedButton& button = Make<TSpeedButton>();
        const QString name = QString::fromLatin1(row.name);
        button.SetName(name);
        button.SetAccessibleName(QString::fromLatin1(row.accessibleName));
        button.SetBounds(row.bounds);
        button.SetCursor(TCursor::crHandPoint);
        button.Glyph().LoadBuiltin(QStringLiteral("editor/") + name);
        // Each lambda holds its own row's member function pointer by value, so it does not depend
        // on the loop variable.
        button.OnClick = [this, onClick = row.onClick](TObject* sender) {
            (this->*onClick)(sender);
        };
        this->*row.member = &button;
    }

    KeyCodex = &Make<TEdit>();
    KeyCodex->SetName(QStringLiteral("KeyCodex"));
    KeyCodex->SetAccessibleName(QStringLiteral("Macro"));
    KeyCodex->SetBounds(kMacroTextBounds);
    KeyCodex->SetReadOnly(true);
    KeyCodex->SetColor(clBtnHighlight);
    KeyCodex->SetFont(kMacroTextFont);
    KeyCodex->SetTabOrder(3);

    for (const MemoRow& row : kMemos) {
        TMemo& memo = Make<TMemo>();
        memo.SetName(QString::fromLatin1(row.name));
        memo.SetBounds(row.x, row.y, row.width, row.height);
        memo.SetReadOnly(row.readOnly);
        memo.SetVerticalScrollBar(row.scrollBar);
        memo.SetTabOrder(row.tabOrder);
        // All four memos start hidden, LineBuf included.
        memo.SetVisible(false);
        this->*row.member = &memo;
    }
}

// Key images lie above the background in table order, so a later row covers an earlier one
// where two overlap.
void TForm2::buildKeyImages() {
    // Image i is stored at m_keyImages[i], the index keyImage later finds by pointer difference.
    for (std::size_t i = 0; i < kKeyboardKeys.size(); ++i) {
        const KeyboardKey& key = kKeyboardKeys[i];
        TImage& image = Make<TImage>();
        const QString name = fromUtf8View(key.name);
        image.SetName(name);
        image.SetAccessibleName(QString::fromStdString(accessibleKeyName(key)));
        image.SetBounds(key.x, key.y, key.width, key.height);
        image.SetCursor(TCursor::crHandPoint);
        image.SetTransparent(true);
        image.SetAutoSize(true);
        image.Picture().LoadBuiltin(QStringLiteral("editor/keys/") + name);
        m_keyImages[i] = &image;
        connectKeyImage(image, key);
    }
}

void TForm2::connectKeyImage(TImage& image, const KeyboardKey& key) {
    // Caps Lock's image is disabled and gets no mouse handlers.
    if (key.kind == KeyKind::CapsLock) {
        image.SetEnabled(false);
        return;
    }
    // Wraps a pointer to a member handler in a TMouseEvent that calls it on this form with all
    // five arguments.
    const auto bound = [this](MouseHandler handler) -> TMouseEvent {
        return [this, handler](TObject* sender, TMouseButton button, TShiftState shift, int x,
                               int y) { (this->*handler)(sender, button, shift, x, y); };
    };
    const OwnHandlers* own = ownHandlersOf(key);
    if (own != nullptr && own->mouseDown != nullptr) {
        image.OnMouseDown = bound(own->mouseDown);
    } else {
        // key is captured by reference, so the table entry must outlive the image's handlers.
        image.OnMouseDown = [this, &key](TObject*, TMouseButton, TShiftState, int, int) {
            KeyMouseDown(key);
        };
    }
    // Own handlers are checked before the key kind, so a pad digit listed in kOwnHandlers keeps
    // its own release rather than NumPadDigitMouseUp.
    if (own != nullptr) {
        image.OnMouseUp = bound(own->mouseUp);
    } else if (key.kind == KeyKind::PadDigit) {
        image.OnMouseUp = [this, &key](TObject*, TMouseButton, TShiftState, int, int) {
            NumPadDigitMouseUp(key);
        };
    } else {
        image.OnMouseUp = [this, &key](TObject*, TMouseButton, TShiftState, int, int) {
            KeyMouseUp(key);
        };
    }
}
