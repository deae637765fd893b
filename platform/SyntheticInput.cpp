/*
 * Builds Qt mouse and key events and delivers them synchronously with sendEvent. Mouse events go
 * to the form's native window at window coordinates, and key events go to the form's focus widget.
 * ClickAt is PressAt followed by ReleaseAt at the same point.
 */
#include "platform/SyntheticInput.h"

#include "platform/QtMouseButtons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace SyntheticInput {
namespace {

// Sends the event to the form's native window, which finds the control under the point and
// keeps the mouse grab between press and release, as for a real pointer.
void sendMouse(TForm& form, QEvent::Type type, int x, int y, TMouseButton button) {
    QWidget* window = form.widget();
    QWindow* native = window->windowHandle();
    const QPointF local = QPointF(window->mapTo(window->window(), QPoint(x, y)));
    const QPointF global = QPointF(window->mapToGlobal(QPoint(x, y)));
    const Qt::MouseButton qt = ToQtButton(button);
    // A press reports its own button as held, while a release reports no button held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(qt) : Qt::MouseButtons();
    QMouseEvent event(type, local, local, global, qt, held, Qt::NoModifier);
    // Before the form has a native window, the event is dropped without notice.
    if (native) {
        QApplication::sendEvent(native, &event);
    }
}

} // namespace

void PressAt(TForm& form, int x, int y, TMouseButton button) {
    sendMouse(form, QEvent::MouseButtonPress, x, y, button);
}

void ReleaseAt(TForm& form, int x, int y, TMouseButton button) {
    sendMouse(form, QEvent::MouseButtonRelease, x, y, button);
}

void ClickAt(TForm& form, int x, int y, TMouseButton button) {
    PressAt(form, x, y, button);
    ReleaseAt(form, x, y, button);
}

void TypeKey(TForm& form, TKeyCode key) {
    // The virtual-key code serves as the Qt key, since Qt::Key_A is also 0x41, and its lower-case
    // letter serves as the text; no scan code is given.
    TypeLayoutKey(form, 0, key, QString(QChar(key)).toLower());
}

void TypeLayoutKey(TForm& form, std::uint32_t nativeScanCode, int qtKey, const QString& text) {
    QWidget* target = form.widget()->focusWidget();
    // Without a focus control, the form itself takes the keys.
    if (!target) {
        target = form.widget();
    }
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, nativeScanCode, 0, 0, text);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, nativeScanCode, 0, 0, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void RequestClose(TForm& form) {
    form.widget()->close();
}

} // namespace SyntheticInput
