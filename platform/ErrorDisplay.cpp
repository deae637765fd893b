/*
 * Routes errors to the user: a message box display serves until SetErrorDisplay installs another,
 * and ShowCurrentException turns the exception in flight into a message for whichever display is
 * current.
 */
#include "platform/ErrorDisplay.h"

#include "platform/Errors.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class MessageBoxErrorDisplay final : public ErrorDisplay {
public:
    void showError(const QString& message) override {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message,
                        QMessageBox::Ok, QApplication::activeWindow());
        // A message may name a file or a command the user wants to copy.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    }
};

MessageBoxErrorDisplay g_messageBox;
ErrorDisplay* g_display = nullptr;

} // namespace

ErrorDisplay& CurrentErrorDisplay() {
    return g_display ? *g_display : g_messageBox;
}

ErrorDisplay* SetErrorDisplay(ErrorDisplay* display) {
    return std::exchange(g_display, display);
}

void ShowCurrentException() {
    QString message;
    try {
        // Rethrows the active exception to sort it by kind; called with no exception in flight,
        // this throw ends the program through std::terminate.
        throw;
    } catch (const PlatformError& error) {
        message = error.message();
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    CurrentErrorDisplay().showError(message);
}
