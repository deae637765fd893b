#include "platform/TApplication.h"

#include <QApplication>

TApplication::TApplication(int& argc, char** argv)
    : m_app(std::make_unique<QApplication>(argc, argv)) {
    QApplication::setApplicationName(QStringLiteral("padprog"));
    // Closing the main window ends the run, whatever other window is open (see TForm::Close).
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() = default;

bool TApplication::DisplayAvailable() {
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return platformChosen || x11 || wayland;
}

void TApplication::Run(TForm& mainForm) {
    mainForm.SetMainForm(true);
    mainForm.Show();
    QApplication::exec();
}
