#pragma once

// Runs `then` once `window` has been painted for the first time: queued behind the paint, so
// the whole window, children included, has been drawn when it runs.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>

class FirstPaintWatch final : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> then)
        : m_window(window), m_then(std::move(then)) {
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Paint && m_then) {
            m_window.removeEventFilter(this);
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(m_then),
                                      Qt::QueuedConnection);
            m_then = nullptr;
        }
        return false;
    }

private:
    QWidget& m_window;
    std::function<void()> m_then;
};
