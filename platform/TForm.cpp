/*
 * A top-level Qt window behind TForm, together with the controls it owns. FormWidget turns the
 * window manager's close into TForm::Close, run through DispatchGuarded. Controls live in
 * m_controls in making order; a deferred batch is made by MakeDeferredControls at the first Show,
 * FindComponent or Controls and moved back to where it was deferred. Close runs OnClose, hides the
 * widget and, for the main form only, ends the event loop.
 */
#include "platform/TForm.h"

#include "platform/ErrorDisplay.h"
#include "platform/FontMapping.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

class FormWidget final : public QWidget {
public:
    explicit FormWidget(TForm& owner) : m_owner(owner) {}

protected:
    // The window manager's close button: the close handling decides, errors are shown.
    void closeEvent(QCloseEvent* event) override {
        // Ignored so that Qt does not hide the window itself; Close hides it unless OnClose
        // answers caNone.
        event->ignore();
        DispatchGuarded([this] { m_owner.Close(); });
    }

private:
    TForm& m_owner;
};

TForm::TForm() : m_widget(std::make_unique<FormWidget>(*this)) {}

TForm::~TForm() = default;

QWidget* TForm::widget() const {
    return m_widget.get();
}
QWidget* TForm::clientArea() const {
    return m_widget.get();
}

TControl* TForm::FindComponent(const QString& name) const {
    MakeDeferredControls();
    const auto found =
        std::find_if(m_controls.begin(), m_controls.end(),
                     [&name](const auto& control) { return control->Name() == name; });
    // With duplicate names, the first control made wins.
    return found == m_controls.end() ? nullptr : found->get();
}

const std::vector<std::unique_ptr<TControl>>& TForm::Controls() const {
    MakeDeferredControls();
    return m_controls;
}

void TForm::DeferControls(std::function<void()> make) {
    // The position is the control count now, so controls made later come after it; a second call
    // replaces a batch not yet made.
    m_deferred = {std::move(make), m_controls.size()};
}

void TForm::SettleControls() const {
    for (const auto& control : m_controls) {
        if (control->Visible()) {
            control->settleSize();
        }
    }
}

void TForm::MakeDeferredControls() const {
    if (!m_deferred.make) {
        return;
    }
    const std::function<void()> make = std::move(m_deferred.make);
    // Cleared before `make` runs, so a lookup from inside it does not run the batch again.
    m_deferred.make = nullptr;
    const auto position = static_cast<std::ptrdiff_t>(m_deferred.position);
    const auto madeBefore = static_cast<std::ptrdiff_t>(m_controls.size());
    make();
    // Back to where they were deferred: before the controls made since, and under them.
    const auto first = m_controls.begin() + position;
    // Example: deferred at 2 with 5 controls, `make` adds 3, giving 8; the rotation moves those 3
    // to positions 2 to 4 and returns the iterator at 5, the first control made after the
    // deferral.
    const auto made = std::rotate(first, m_controls.begin() + madeBefore, m_controls.end());
    if (made == m_controls.end()) {
        return;
    }
    QWidget* above = (*made)->widget();
    // Each one in turn goes directly under `above`, so the batch keeps its own order and sits
    // below all controls made since.
    for (auto control = first; control != made; ++control) {
        (*control)->widget()->stackUnder(above);
    }
}

QString TForm::Caption() const {
    return m_widget->windowTitle();
}
void TForm::SetCaption(const QString& caption) {
    m_widget->setWindowTitle(caption);
}

void TForm::SetClientSize(int width, int height) {
    m_widget->setFixedSize(width, height);
}
int TForm::ClientWidth() const {
    return m_widget->width();
}
int TForm::ClientHeight() const {
    return m_widget->height();
}

void TForm::SetColor(const TColor& color) {
    QPalette palette = m_widget->palette();
    palette.setColor(QPalette::Window, color);
    m_widget->setPalette(palette);
    // Without this, the palette's window colour is not painted.
    m_widget->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font) {
    m_widget->setFont(ToQFont(font));
}

void TForm::SetMinimizeOnlyBorderIcons() {
    m_widget->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint);
}

namespace {

// The window centred on the screen's available area. Where it is larger than the area (large
// fonts or scaling make the fixed-size windows so), it starts at the area's top or left edge,
// so that its title bar and its left part stay on the screen.
QPoint PlaceOnScreen(const QSize& frame, const QRect& available) {
    // Example: area 1920x1040 at the origin, frame 2000x600; centred x is 959 - 999 = -40, so x
    // becomes 0, and y stays 519 - 299 = 220.
    const QPoint centred = available.center() - QRect(QPoint(), frame).center();
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

} // namespace

void TForm::Show() {
    MakeDeferredControls();
    if (QScreen* screen = m_widget->screen()) {
        // Positions the frame (the title bar included, once the window manager has framed it).
        m_widget->move(
            PlaceOnScreen(m_widget->frameGeometry().size(), screen->availableGeometry()));
    }
    m_widget->show();
    m_widget->raise();
    m_widget->activateWindow();
    if (OnShow) {
        OnShow(this);
    }
}

void TForm::Hide() {
    m_widget->hide();
}

void TForm::Close() {
    // Hiding is the default; OnClose may set caNone to keep the window open.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) {
        OnClose(this, action);
    }
    if (action == TCloseAction::caNone) {
        return;
    }
    m_widget->hide();
    if (m_mainForm) {
        QCoreApplication::quit();
    }
}

bool TForm::Visible() const {
    return m_widget->isVisible();
}

void TForm::UpdateTabOrder() {
    std::vector<TControl*> ordered;
    for (const auto& control : m_controls) {
        if (control->TabOrder() >= 0) {
            ordered.push_back(control.get());
        }
    }
    // Stable, so equal tab orders keep making order; negative tab orders were already left out
    // above.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        QWidget::setTabOrder(ordered[i - 1]->widget(), ordered[i]->widget());
    }
}
