// The program's start-up as the benchmark sees it: the same steps as padprog's entry, with
// marks (ProbeReport.h) at the keypad window's first paint and once start-up is complete (the
// editor exists, in the event loop's pass after the first paint at the latest). With --open-editor
// it then clicks the first keypad key and marks the click and the editor's first paint. Errors go
// to standard error instead of a message box.

#include "FirstPaint.h"
#include "ProbeReport.h"

#include "app/Program.h"
#include "editor/TForm2.h"
#include "keypad/KeypadTable.h"
#include "keypad/TForm1.h"
#include "platform/ErrorDisplay.h"
#include "platform/SyntheticInput.h"
#include "platform/TApplication.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class StandardErrorDisplay final : public ErrorDisplay {
public:
    void showError(const QString& message) override {
        std::fprintf(stderr, "padprog_startup_probe: %s\n", qPrintable(message));
        std::exit(1);
    }
};

void openEditor(Program& program, std::unique_ptr<FirstPaintWatch>& watch) {
    watch = std::make_unique<FirstPaintWatch>(*program.editorWindow().widget(), [] {
        ReportMark("editor_drawn");
        QCoreApplication::exit(0);
    });
    const KeypadKey& key = kKeypadKeys.front();
    ReportMark("editor_click");
    SyntheticInput::ClickAt(program.keypadWindow(), key.left + kKeySize / 2,
                            key.top + kKeySize / 2);
}

} // namespace

int main(int argc, char** argv) {
    const bool clickKey = argc > 1 && std::strcmp(argv[1], "--open-editor") == 0;
    StandardErrorDisplay errors;
    SetErrorDisplay(&errors);
    const std::unique_ptr<TApplication> application = TApplication::Open(argc, argv);
    if (!application) {
        return 1;
    }
    SystemDeviceIo deviceIo;
    Program program(HidRootsFromEnvironment(), deviceIo);
    if (!program.start()) {
        return 1;
    }
    std::unique_ptr<FirstPaintWatch> editorWatch;
    FirstPaintWatch keypadWatch(*program.keypadWindow().widget(), [&] {
        ReportMark("first_paint");
        // Behind whatever the program itself queued after its first paint.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                program.editorWindow();
                ReportMark("ready");
                if (clickKey) {
                    openEditor(program, editorWatch);
                } else {
                    QCoreApplication::exit(0);
                }
            },
            Qt::QueuedConnection);
    });
    application->Run(program.keypadWindow());
    return 0;
}
