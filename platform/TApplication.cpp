#include "platform/TApplication.h"

#include "platform/Version.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const kDisplayVariables[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};

// The display settings in the environment, "DISPLAY=:0"; empty when there are none.
QString namedDisplay() {
    QStringList named;
    for (const char* variable : kDisplayVariables) {
        if (!qEnvironmentVariableIsEmpty(variable)) {
            named << QStringLiteral("%1=%2").arg(QLatin1String(variable),
                                                 qEnvironmentVariable(variable));
        }
    }
    return named.join(QStringLiteral(", "));
}

void reportNoDisplay(const QString& why) {
    std::fprintf(stderr,
                 "padprog: no display to show its windows on (%s); start it from a desktop "
                 "session\n",
                 why.toLocal8Bit().constData());
}

// Qt's messages while the platform is opened are held back: a display that cannot be opened
// ends in a fatal message (and an abort) after several lines of Qt's own, which are replaced
// by one line of ours. When the platform opens, they are passed on as they came.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> g_heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        reportNoDisplay(QStringLiteral("cannot open %1").arg(namedDisplay()));
        std::_Exit(EXIT_FAILURE);
    }
    g_heldMessages.push_back({type, QByteArray(context.category), text});
}

void passOnHeldMessages() {
    for (const HeldMessage& message : g_heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    g_heldMessages.clear();
}

// On a Wayland desktop the windows are Wayland's own, not X windows through Xwayland: Qt
// would choose by the session's variables, which a compositor started by hand may not set.
// Without Qt's Wayland plugin, or where the compositor cannot be reached, Qt goes on to X.
// A platform named in the environment is left as it is.
void PreferWayland() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    }
}

} // namespace

bool TApplication::DisplayNamed() {
    return !namedDisplay().isEmpty();
}

std::unique_ptr<TApplication> TApplication::Open(int& argc, char** argv) {
    if (!DisplayNamed()) {
        reportNoDisplay(QStringLiteral("DISPLAY is not set"));
        return nullptr;
    }
    PreferWayland();
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    passOnHeldMessages();
    return std::unique_ptr<TApplication>(new TApplication(std::move(app)));
}

TApplication::TApplication(std::unique_ptr<QApplication> app) : m_app(std::move(app)) {
    QApplication::setApplicationName(QStringLiteral("padprog"));
    QApplication::setApplicationVersion(QString::fromLatin1(kPadprogVersion));
    // Lets the desktop match the windows with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kPadprogAppId));
    // Closing the main window ends the run, whatever other window is open (see TForm::Close).
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() = default;

void TApplication::Run(TForm& mainForm) {
    mainForm.SetMainForm(true);
    mainForm.Show();
    QApplication::exec();
}
