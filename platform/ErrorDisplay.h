#pragma once

#include <QString>
#include <exception>
#include <utility>

// Where errors reach the user. The program shows them in a message box; tests install a
// display that records them instead.
class ErrorDisplay {
public:
    virtual ~ErrorDisplay() = default;
    virtual void showError(const QString& message) = 0;
};

// The display in use; a message box display unless one was installed.
ErrorDisplay& CurrentErrorDisplay();

// Installs `display` (not owned; nullptr restores the message box) and returns the previous one.
ErrorDisplay* SetErrorDisplay(ErrorDisplay* display);

// Shows the error in flight (call from a catch block): the message of a platform or standard
// error, an empty message for anything else.
void ShowCurrentException();

// Runs an event handler the way the event loop does: an error that escapes it stops the
// handler at that step and is shown on the error display; the program goes on.
template <typename Handler> void DispatchGuarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowCurrentException();
    }
}
