#include "editor/TForm2.h"

#include "platform/BuiltinPictures.h"

namespace {

constexpr int kClientWidth = 976;
constexpr int kClientHeight = 412;
constexpr unsigned kDoubleClickTicks = 400; // ms
const TFont kFormFont{QStringLiteral("Tahoma"), 11, false, clBlack};
const TFont kCaptionFont{QStringLiteral("Tahoma"), 16, true, clBlack};
const TFont kNumLockFont{QStringLiteral("Tahoma"), 13, true, clBlack};
const TFont kMacroTextFont{QStringLiteral("Tahoma"), 16, true, clBlue};

struct LabelRow {
    TLabel* TForm2::*member;
    const char* name;
    int x, y, width, height;
    const char* caption;
};

struct MemoRow {
    TMemo* TForm2::*member;
    const char* name;
    int x, y, width, height;
    bool readOnly;
    bool scrollBar;
    int tabOrder;
};

struct ButtonRow {
    TSpeedButton* TForm2::*member;
    const char* name;
    int x;
};

constexpr int kCaptionTop = 337;
constexpr int kCaptionHeight = 19;
const LabelRow kLabels[] = {
    {&TForm2::Label38, "Label38", 22, kCaptionTop, 94, kCaptionHeight, "Characters:"},
    {&TForm2::Text_Lines, "Text_Lines", 122, kCaptionTop, 10, kCaptionHeight, "0"},
    {&TForm2::Label138, "Label138", 174, kCaptionTop, 36, kCaptionHeight, "Key:"},
    {&TForm2::Key_Number, "Key_Number", 233, kCaptionTop, 10, kCaptionHeight, "0"},
};

const MemoRow kMemos[] = {
    {&TForm2::KeyCode, "KeyCode", 500, 77, 195, 68, true, true, 0},
    {&TForm2::KeyNum, "KeyNum", 500, 151, 195, 70, true, true, 1},
    {&TForm2::Hex_Text, "Hex_Text", 500, 4, 195, 67, true, true, 2},
    {&TForm2::LineBuf, "LineBuf", 500, 227, 195, 65, false, false, 4},
};

constexpr int kButtonTop = 298;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 33;
const ButtonRow kButtons[] = {
    {&TForm2::SpeedButton1, "SpeedButton1", 22},
    {&TForm2::SpeedButton2, "SpeedButton2", 152},
    {&TForm2::SpeedButton3, "SpeedButton3", 282},
    {&TForm2::SpeedButton4, "SpeedButton4", 412},
};

} // namespace

TForm2::TForm2(SharedState& state) : m_state(state) {
    SetCaption(QStringLiteral("109 Key Keyboard"));
    SetClientSize(kClientWidth, kClientHeight);
    SetMinimizeOnlyBorderIcons();
    SetColor(clBtnFace);
    SetFont(kFormFont);
    buildControls();
    SetDoubleBuffered(true);
    Timer1.SetEnabled(false);
    Timer1.SetInterval(kDoubleClickTicks);
}

void TForm2::buildControls() {
    Image1 = &Make<TImage>();
    Image1->SetName(QStringLiteral("Image1"));
    Image1->SetBounds(0, 0, 970, 280);
    Image1->SetTransparent(true);
    Image1->Picture().LoadFromFile(BuiltinPicture(QStringLiteral("editor/background.gif")));

    for (const LabelRow& row : kLabels) {
        TLabel& label = Make<TLabel>();
        label.SetName(QString::fromLatin1(row.name));
        label.SetBounds(row.x, row.y, row.width, row.height);
        label.SetFont(kCaptionFont);
        label.SetCaption(QString::fromLatin1(row.caption));
        this->*row.member = &label;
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
        button.SetBounds(row.x, kButtonTop, kButtonWidth, kButtonHeight);
        button.SetCursor(TCursor::crHandPoint);
        button.Glyph().LoadFromFile(BuiltinPicture(QStringLiteral("editor/%1.bmp").arg(name)));
        this->*row.member = &button;
    }

    KeyCodex = &Make<TEdit>();
    KeyCodex->SetName(QStringLiteral("KeyCodex"));
    KeyCodex->SetBounds(20, 364, 937, 27);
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
        memo.SetVisible(false);
        this->*row.member = &memo;
    }
}
