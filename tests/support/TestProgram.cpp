#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Outside a test that records them, an error shown to the user is a failure (and must never
// open a modal dialog that would stall the run).
class FailingErrorDisplay final : public ErrorDisplay {
public:
    void showError(const QString& message) override {
        ADD_FAILURE() << "unexpected error shown: " << message.toStdString();
    }
};

} // namespace

int RunTestProgram(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    FailingErrorDisplay failingDisplay;
    SetErrorDisplay(&failingDisplay);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SetErrorDisplay(nullptr);
    return result;
}
