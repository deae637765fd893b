/*
 * Runs OnTimer, guarded, on each QTimer timeout; every change of Enabled or Interval re-applies
 * both to start or stop the QTimer.
 */
#include "platform/TTimer.h"

#include "platform/ErrorDisplay.h"

TTimer::TTimer() {
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (OnTimer) {
            DispatchGuarded([this] { OnTimer(this); });
        }
    });
}

void TTimer::SetEnabled(bool enabled) {
    m_enabled = enabled;
    apply();
}

void TTimer::SetInterval(unsigned milliseconds) {
    m_interval = milliseconds;
    apply();
}

void TTimer::apply() {
    // An interval of 0 stops the timer, as disabling does.
    if (m_enabled && m_interval > 0) {
        m_timer.start(static_cast<int>(m_interval));
    } else {
        m_timer.stop();
    }
}
