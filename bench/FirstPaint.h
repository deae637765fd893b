#pragma once

// Runs `then` right after `window` has been painted for the first time, children included:
// the window's paint requests are delivered from inside this watch, which acts once the
// delivery that painted the window is over. The watch sees the application's events until
// then.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <functional>

class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> then)
        : m_window(window), m_then(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Paint) {
            m_painted = true;
            return false;
        }
        const bool paintRequest =
            event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
        if (m_delivering || !paintRequest || watched != m_window.windowHandle()) {
            return false;
        }
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        if (m_painted && m_then) {
            QCoreApplication::instance()->removeEventFilter(this);
            const std::function<void()> then = std::move(m_then);
            m_then = nullptr;
            then();
        }
        return true;
    }

private:
    QWidget& m_window;
    std::function<void()> m_then;
    bool m_painted = false;
    bool m_delivering = false;
};
