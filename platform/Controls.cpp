#include "platform/Controls.h"

#include "platform/BuiltinPictures.h"
#include "platform/ErrorDisplay.h"
#include "platform/FontMapping.h"
#include "platform/KeyPositions.h"
#include "platform/PictureFile.h"
#include "platform/QtMouseButtons.h"
#include "platform/TForm.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <limits>

namespace {

Qt::CursorShape cursorShape(TCursor cursor) {
    switch (cursor) {
    case TCursor::crHandPoint:
        return Qt::PointingHandCursor;
    case TCursor::crNo:
        return Qt::ForbiddenCursor;
    case TCursor::crMultiDrag:
        return Qt::DragCopyCursor;
    case TCursor::crDefault:
        break;
    }
    return Qt::ArrowCursor;
}

TShiftState shiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {}) {
    TShiftState state = 0;
    const std::pair<bool, TShiftFlag> flags[] = {
        {modifiers.testFlag(Qt::ShiftModifier), ssShift},
        {modifiers.testFlag(Qt::AltModifier), ssAlt},
        {modifiers.testFlag(Qt::ControlModifier), ssCtrl},
        {buttons.testFlag(Qt::LeftButton), ssLeft},
        {buttons.testFlag(Qt::RightButton), ssRight},
        {buttons.testFlag(Qt::MiddleButton), ssMiddle},
    };
    for (const auto& [held, flag] : flags) {
        if (held) {
            state |= flag;
        }
    }
    return state;
}

// Letters and digits keep their upper-case ASCII code; other keys have no code of interest.
TKeyCode virtualKey(int qtKey) {
    const bool letter = qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z;
    const bool digit = qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9;
    return letter || digit ? static_cast<TKeyCode>(qtKey) : 0;
}

// The code of the pressed key. Where the window system reports the physical key (a non-zero
// native scan code), a letter or digit key is known by its position, whatever the keyboard
// layout makes of it (the A position typing "q" on AZERTY, or "ф" on a Russian layout, is
// the A key), and other keys give 0. Without a scan code (offscreen) the layout's key counts.
TKeyCode keyCodeOf(const QKeyEvent& event) {
    const std::uint32_t scanCode = event.nativeScanCode();
    return scanCode == 0 ? virtualKey(event.key()) : KeyAtScanCode(scanCode);
}

void setTextColor(QWidget* widget, const TColor& color) {
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, color);
    }
    widget->setPalette(palette);
}

void setBackgroundColor(QWidget* widget, QPalette::ColorRole role, const TColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

template <typename Event> void dispatch(const Event& event, auto&&... arguments) {
    if (event) {
        DispatchGuarded([&] { event(arguments...); });
    }
}

class ImageWidget final : public QWidget {
public:
    ImageWidget(TImage& owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}
    TImage& owner() const { return m_owner; }

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage& image = m_owner.Picture().image();
        if (image.isNull()) {
            return;
        }
        QPainter painter(this);
        if (!m_owner.Transparent() && image.hasAlphaChannel()) {
            painter.fillRect(rect(), palette().window());
        }
        if (m_owner.Stretch()) {
            painter.drawImage(rect(), image);
        } else {
            painter.drawImage(0, 0, image);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { deliver(event, m_owner.OnMouseDown); }
    void mouseReleaseEvent(QMouseEvent* event) override { deliver(event, m_owner.OnMouseUp); }

private:
    void deliver(QMouseEvent* event, const TMouseEvent& handler) {
        const QPoint at = event->position().toPoint();
        dispatch(handler, &m_owner, ToMouseButton(event->button()),
                 shiftState(event->modifiers(), event->buttons()), at.x(), at.y());
    }

    TImage& m_owner;
};

// A label's widget, which fits itself to its caption once it can be seen.
class LabelWidget final : public QLabel {
public:
    using QLabel::QLabel;

    // Fits the label to its caption now if it is on screen, else once it is shown.
    void fitCaption() {
        m_fitPending = true;
        if (isVisible()) {
            settle();
        }
    }
    void settle() {
        if (!m_fitPending) {
            return;
        }
        m_fitPending = false;
        ensurePolished();
        // Qt sizes rich text, and an empty caption, its own way.
        if (text().isEmpty() || Qt::mightBeRichText(text())) {
            adjustSize();
        } else {
            resize(plainCaptionSize());
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        settle();
        QLabel::showEvent(event);
    }

private:
    // The size QLabel's size hint gives a plain caption of a label without frame, margin,
    // indent or word wrap (as every TLabel is), from one layout of the text: QLabel lays the
    // caption out three times for its hint (preferred, one-line and narrowest size), which
    // for such a caption all come out alike.
    QSize plainCaptionSize() const {
        const QString caption = text();
        const Qt::LayoutDirection direction =
            caption.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        // Centring is left out, as QLabel does: only the size counts, and halving could round.
        const int flags = (QStyle::visualAlignment(direction, alignment()) &
                           ~(Qt::AlignVCenter | Qt::AlignHCenter)) |
                          Qt::TextExpandTabs;
        return fontMetrics()
            .boundingRect(QRect(0, 0, kLayoutBound, kLayoutBound), flags, caption)
            .size();
    }

    // The room QLabel lays a caption out in when no width is asked for, in pixels.
    static constexpr int kLayoutBound = 2000;
    bool m_fitPending = false;
};

// The status bar's widget: a label that assistive technology sees as the window's status bar.
class StatusBarLabel final : public QLabel {
public:
    using QLabel::QLabel;
};

// What assistive technology (a screen reader) is told about an image: a button when it reacts
// to the mouse, whose press action clicks it; a graphic otherwise.
class AccessibleImage final : public QAccessibleWidget {
public:
    explicit AccessibleImage(ImageWidget* widget)
        : QAccessibleWidget(widget), m_owner(widget->owner()) {}
    QAccessible::Role role() const override {
        return m_owner.Clickable() ? QAccessible::Button : QAccessible::Graphic;
    }
    QStringList actionNames() const override {
        return m_owner.Clickable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && m_owner.Clickable() && widget()->isEnabled()) {
            m_owner.Click();
        }
    }

private:
    TImage& m_owner;
};

// The status bar is read by its text.
class AccessibleStatusBar final : public QAccessibleWidget {
public:
    explicit AccessibleStatusBar(StatusBarLabel* label)
        : QAccessibleWidget(label, QAccessible::StatusBar) {}
    QString text(QAccessible::Text kind) const override {
        const QString text = QAccessibleWidget::text(kind);
        return kind == QAccessible::Name && text.isEmpty() ? static_cast<QLabel*>(widget())->text()
                                                           : text;
    }
};

QAccessibleInterface* accessibleControl(const QString&, QObject* object) {
    if (auto* image = dynamic_cast<ImageWidget*>(object)) {
        return new AccessibleImage(image);
    }
    if (auto* statusBar = dynamic_cast<StatusBarLabel*>(object)) {
        return new AccessibleStatusBar(statusBar);
    }
    return nullptr;
}

// Qt asks the installed factories before its own, and keeps what they made.
void installAccessibleControls() {
    static const bool installed = (QAccessible::installFactory(accessibleControl), true);
    Q_UNUSED(installed);
}

class MemoWidget final : public QPlainTextEdit {
public:
    MemoWidget(TMemo& owner, QWidget* parent, std::function<void()> onShow)
        : QPlainTextEdit(parent), m_owner(owner), m_onShow(std::move(onShow)) {}

protected:
    void showEvent(QShowEvent* event) override {
        m_onShow();
        QPlainTextEdit::showEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        TKeyCode key = keyCodeOf(*event);
        dispatch(m_owner.OnKeyDown, &m_owner, key, shiftState(event->modifiers()));
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    TMemo& m_owner;
    std::function<void()> m_onShow;
};

} // namespace

class ShapeWidget final : public QWidget {
public:
    ShapeWidget(TShape& owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(m_owner.m_pen);
        painter.setBrush(m_owner.m_brush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    TShape& m_owner;
};

// --- TControl ---

TControl::TControl(TForm& owner, QWidget* widget) : m_owner(owner), m_widget(widget) {
    installAccessibleControls();
    // The control has the bounds its window gives it (SetBounds). A widget shown before it
    // has been sized works out a size of its own, laying out its text with its fonts, only
    // to be given its bounds right after.
    m_widget->setAttribute(Qt::WA_Resized);
    m_widget->show();
}

TControl::~TControl() {
    delete m_widget;
}

QString TControl::Name() const {
    return m_widget->objectName();
}

void TControl::SetName(const QString& name) {
    m_widget->setObjectName(name);
}

void TControl::SetAccessibleName(const QString& name) {
    m_widget->setAccessibleName(name);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    m_widget->setGeometry(left, top, width, height);
}

int TControl::Left() const {
    return m_widget->x();
}
int TControl::Top() const {
    return m_widget->y();
}
int TControl::Width() const {
    settleSize();
    return m_widget->width();
}
int TControl::Height() const {
    settleSize();
    return m_widget->height();
}

bool TControl::Visible() const {
    return !m_widget->isHidden();
}
void TControl::SetVisible(bool visible) {
    m_widget->setVisible(visible);
}

bool TControl::Enabled() const {
    return m_widget->isEnabled();
}
void TControl::SetEnabled(bool enabled) {
    m_widget->setEnabled(enabled);
}

void TControl::SetCursor(TCursor cursor) {
    m_widget->setCursor(cursorShape(cursor));
}

void TControl::SetFont(const TFont& font) {
    m_widget->setFont(ToQFont(font));
    setTextColor(m_widget, font.color);
}

void TControl::SetTabOrder(int order) {
    m_tabOrder = order;
    m_owner.UpdateTabOrder();
}

void TControl::SetFocus() {
    m_widget->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
    return m_widget->window()->focusWidget() == m_widget;
}

bool TControl::ReceivesKeys() const {
    return m_widget->hasFocus();
}

// --- TPicture ---

void TPicture::LoadFromFile(const FilePath& file) {
    m_image = ReadPictureFile(file);
    m_fileName = file.text();
    if (m_onChange) {
        m_onChange();
    }
}

void TPicture::LoadBuiltin(const QString& name) {
    m_image = BuiltinImage(name);
    m_fileName = BuiltinPicture(name);
    if (m_onChange) {
        m_onChange();
    }
}

void TPicture::Assign(const QImage& image) {
    m_image = image;
    m_fileName.clear();
    if (m_onChange) {
        m_onChange();
    }
}

// --- TImage ---

TImage::TImage(TForm& owner) : TControl(owner, new ImageWidget(*this, owner.clientArea())) {
    m_picture.setOnChange([this] { pictureChanged(); });
}

void TImage::Click() {
    dispatch(OnMouseDown, this, TMouseButton::mbLeft, TShiftState(ssLeft), 0, 0);
    dispatch(OnMouseUp, this, TMouseButton::mbLeft, TShiftState(0), 0, 0);
}

void TImage::SetStretch(bool stretch) {
    m_stretch = stretch;
    widget()->update();
}

void TImage::SetTransparent(bool transparent) {
    m_transparent = transparent;
    widget()->update();
}

void TImage::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    pictureChanged();
}

void TImage::pictureChanged() {
    if (m_autoSize && !m_picture.image().isNull()) {
        widget()->resize(m_picture.image().size());
    }
    widget()->update();
}

// --- TLabel ---

TLabel::TLabel(TForm& owner) : TControl(owner, new LabelWidget(owner.clientArea())) {}

QString TLabel::Caption() const {
    return static_cast<QLabel*>(widget())->text();
}

void TLabel::SetCaption(const QString& caption) {
    auto* label = static_cast<LabelWidget*>(widget());
    label->setText(caption);
    if (m_autoSize) {
        label->fitCaption();
    }
}

void TLabel::settleSize() const {
    static_cast<LabelWidget*>(widget())->settle();
}

void TLabel::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
}

void TLabel::SetTransparent(bool transparent) {
    widget()->setAutoFillBackground(!transparent);
}

void TLabel::SetColor(const TColor& color) {
    setBackgroundColor(widget(), QPalette::Window, color);
}

// --- TMemo ---

TMemo::TMemo(TForm& owner)
    : TControl(owner, new MemoWidget(*this, owner.clientArea(), [this] { showLines(); })) {
    auto* edit = static_cast<QPlainTextEdit*>(widget());
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lines.setOnChange([this] { showLines(); });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { takeTypedText(); });
}

void TMemo::SetReadOnly(bool readOnly) {
    static_cast<QPlainTextEdit*>(widget())->setReadOnly(readOnly);
    applyImeMode(); // the edit turns input methods back on when it becomes writable
}

void TMemo::SetImeMode(TImeMode mode) {
    m_imeMode = mode;
    applyImeMode();
}

void TMemo::applyImeMode() {
    if (m_imeMode == TImeMode::imDisable) {
        widget()->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

void TMemo::SetVerticalScrollBar(bool shown) {
    static_cast<QPlainTextEdit*>(widget())->setVerticalScrollBarPolicy(
        shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::showLines() {
    // A hidden memo (the stroke lists) is brought up to date only when it is shown.
    if (m_updatingWidget || widget()->isHidden()) {
        return;
    }
    const QScopedValueRollback updating(m_updatingWidget, true);
    static_cast<QPlainTextEdit*>(widget())->setPlainText(m_lines.lines().join(u'\n'));
}

void TMemo::takeTypedText() {
    if (m_updatingWidget) {
        return;
    }
    const QScopedValueRollback updating(m_updatingWidget, true);
    const QString text = static_cast<QPlainTextEdit*>(widget())->toPlainText();
    m_lines.Assign(TStrings::SplitLines(text));
}

// --- TEdit ---

TEdit::TEdit(TForm& owner) : TControl(owner, new QLineEdit(owner.clientArea())) {
    // A line edit cuts its text at 32767 characters unless told otherwise.
    static_cast<QLineEdit*>(widget())->setMaxLength(std::numeric_limits<int>::max());
}

QString TEdit::Text() const {
    return static_cast<QLineEdit*>(widget())->text();
}

void TEdit::SetText(const QString& text) {
    static_cast<QLineEdit*>(widget())->setText(text);
}

void TEdit::SetReadOnly(bool readOnly) {
    static_cast<QLineEdit*>(widget())->setReadOnly(readOnly);
}

void TEdit::SetColor(const TColor& color) {
    setBackgroundColor(widget(), QPalette::Base, color);
}

// --- TBitBtn ---

TBitBtn::TBitBtn(TForm& owner) : TControl(owner, new QPushButton(owner.clientArea())) {
    auto* button = static_cast<QPushButton*>(widget());
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

QString TBitBtn::Caption() const {
    return static_cast<QPushButton*>(widget())->text();
}

void TBitBtn::SetCaption(const QString& caption) {
    static_cast<QPushButton*>(widget())->setText(caption);
}

void TBitBtn::Click() {
    dispatch(OnClick, this);
}

// --- TSpeedButton ---

TSpeedButton::TSpeedButton(TForm& owner) : TControl(owner, new QToolButton(owner.clientArea())) {
    auto* button = static_cast<QToolButton*>(widget());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, button, [this] { Click(); });
    m_glyph.setOnChange([this, button] {
        button->setIcon(QIcon(QPixmap::fromImage(m_glyph.image())));
        button->setIconSize(m_glyph.image().size());
    });
}

void TSpeedButton::Click() {
    dispatch(OnClick, this);
}

// --- TShape ---

TShape::TShape(TForm& owner) : TControl(owner, new ShapeWidget(*this, owner.clientArea())) {}

void TShape::SetBrushColor(const TColor& color) {
    m_brush = color;
    widget()->update();
}

void TShape::SetPenColor(const TColor& color) {
    m_pen = color;
    widget()->update();
}

// --- TStatusBar ---

TStatusBar::TStatusBar(TForm& owner) : TControl(owner, new StatusBarLabel(owner.clientArea())) {
    auto* label = static_cast<QLabel*>(widget());
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(4);
}

void TStatusBar::SetSimplePanel(bool simplePanel) {
    m_simplePanel = simplePanel;
    refresh();
}

void TStatusBar::SetSimpleText(const QString& text) {
    m_simpleText = text;
    refresh();
}

QString TStatusBar::DisplayedText() const {
    return m_simplePanel ? m_simpleText : QString();
}

void TStatusBar::refresh() {
    static_cast<QLabel*>(widget())->setText(DisplayedText());
}
