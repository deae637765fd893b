#pragma once

#include "platform/TForm.h"

#include <functional>
#include <memory>

// Start-up work that waits until the main window has been drawn, so the window appears
// sooner, yet is done before the user can act: it runs once, in the event loop's next pass
// after the window's first paint, or right before the first input event (mouse, keyboard,
// wheel, touch, a request to close a window) is handled if one comes earlier. Nothing the user
// does can tell it from work done before the window was shown.
//
// An error escaping the work is not caught here: it goes where the event loop's errors go, so
// the work should report its own.
class AfterFirstPaint {
public:
    // `form` must outlive this object.
    AfterFirstPaint(TForm& form, std::function<void()> work);
    ~AfterFirstPaint();
    AfterFirstPaint(const AfterFirstPaint&) = delete;
    AfterFirstPaint& operator=(const AfterFirstPaint&) = delete;

private:
    class Watch;
    std::unique_ptr<Watch> m_watch;
};
