/*
 * Runs deferred start-up work once, through an event filter on the whole application. It fires on
 * the first input event or, after the window's first paint, through a queued call. runNow removes
 * the filter and clears the work before running it, so whichever trigger comes second finds
 * nothing to do. Destroying AfterFirstPaint destroys Watch, which drops any work that has not yet
 * run.
 */
#include "platform/AfterFirstPaint.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    // A close request counts as input, so the work runs before the window can close.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

// Watches every event of the application until the work has run.
class AfterFirstPaint::Watch final : public QObject {
public:
    Watch(QWidget* window, std::function<void()> work) : m_window(window), m_work(std::move(work)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    void runNow() {
        if (!m_work) {
            return;
        }
        QCoreApplication::instance()->removeEventFilter(this);
        // The work is moved out and the member cleared before it runs, so a queued call or
        // re-entry arriving during the work returns at once.
        const std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        work();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (isInput(event->type())) {
            runNow();
        } else if (watched == m_window && event->type() == QEvent::Paint && !m_queued) {
            // Queued behind the paint: the whole window is drawn (and shown) first.
            m_queued = true;
            QMetaObject::invokeMethod(
                this, [this] { runNow(); }, Qt::QueuedConnection);
        }
        // Returning false lets every event reach its target unchanged.
        return false;
    }

private:
    // A QPointer turns null if the window is destroyed, and then no paint can match it.
    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_queued = false;
};

AfterFirstPaint::AfterFirstPaint(TForm& form, std::function<void()> work)
    : m_watch(std::make_unique<Watch>(form.widget(), std::move(work))) {}

AfterFirstPaint::~AfterFirstPaint() = default;
