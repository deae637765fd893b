#pragma once

#include "platform/Types.h"

#include <QTimer>

// A repeating timer delivered through the event loop. An error escaping OnTimer is shown on
// the error display and the timer keeps running.
class TTimer final : public TObject {
public:
    TTimer();
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Interval in milliseconds; changing it restarts a running timer.
    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned milliseconds);

    TNotifyEvent OnTimer;

private:
    void apply();

    QTimer m_timer;
    bool m_enabled = false;
    unsigned m_interval = 1000;
};
