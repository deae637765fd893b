#include "editor/KeyboardTable.h"
#include "editor/TForm2.h"
#include "keypad/WorkingDirectory.h"
#include "platform/SyntheticInput.h"
#include "state/SharedState.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kMacroStrokes = 30;

void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Repaints run on the next pass of the event loop instead of after a few milliseconds'
        // wait, so a benchmark can wait for them.
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
        static int argc = 1;
        static char name[] = "padprog_bench";
        static char* argv[] = {name, nullptr};
        // Kept to the end of the process: destroyed among the static objects at exit, after
        // Qt's own, it crashes.
        new QApplication(argc, argv);
    }
}

// Runs the event loop until the repaints it has pending are done.
void repaintPending() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A working directory with the picture set, as the program has it.
class EditorBench {
public:
    EditorBench() {
        ensureApplication();
        if (!PrepareWorkingDirectory(m_dir.path(), PADPROG_PICTURE_SET).isEmpty()) {
            throw std::runtime_error("cannot prepare a working directory");
        }
        m_state.AppPath = QFile::encodeName(m_dir.path()).toStdString();
        m_editor = std::make_unique<TForm2>(m_state);
        m_state.Form2 = m_editor.get();
    }
    TForm2& editor() { return *m_editor; }
    SharedState& state() { return m_state; }
    void clearMacro() {
        m_editor->KeyCode->Lines().Clear();
        m_editor->KeyNum->Lines().Clear();
        m_editor->Hex_Text->Lines().Clear();
        m_editor->KeyCodex->SetText(QString());
        m_state.Macro_Text.clear();
    }

private:
    QTemporaryDir m_dir;
    SharedState m_state;
    std::unique_ptr<TForm2> m_editor;
};

std::vector<const KeyboardKey*> commonKeys(std::size_t count) {
    std::vector<const KeyboardKey*> keys;
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (key.kind == KeyKind::Common && keys.size() < count) {
            keys.push_back(&key);
        }
    }
    return keys;
}

// A full macro typed on the on-screen keyboard: thirty releases of ordinary keys, each
// reading its normal picture from BMP/ and composing its stroke.
void BM_ComposeThirtyStrokeMacro(benchmark::State& state) {
    EditorBench bench;
    const std::vector<const KeyboardKey*> keys = commonKeys(kMacroStrokes);
    for (auto _ : state) {
        bench.clearMacro();
        for (const KeyboardKey* key : keys) {
            bench.editor().KeyMouseUp(*key);
        }
        benchmark::DoNotOptimize(bench.state().Macro_Text.size());
    }
}
BENCHMARK(BM_ComposeThirtyStrokeMacro)->Unit(benchmark::kMicrosecond);

// The per-stroke path as a user meets it: a click on a key of the shown editor (the pressed
// picture, then the normal picture and the stroke) and the repaint of what it changed.
void BM_EditorStroke(benchmark::State& state) {
    EditorBench bench;
    bench.editor().Show();
    repaintPending();
    const KeyboardKey& key = *findKeyboardKey("KeyQ");
    const int x = key.x + key.width / 2;
    const int y = key.y + key.height / 2;
    int strokes = 0;
    for (auto _ : state) {
        if (++strokes == kMacroStrokes) {
            state.PauseTiming();
            bench.clearMacro();
            repaintPending();
            strokes = 0;
            state.ResumeTiming();
        }
        SyntheticInput::ClickAt(bench.editor(), x, y);
        repaintPending();
    }
}
BENCHMARK(BM_EditorStroke)->Unit(benchmark::kMicrosecond);

// Its baseline: a bare line edit where the editor's composed text lies, in a window of the
// editor's size, one character longer at each step, repainted.
void BM_EditorStrokeBaseline_LineEdit(benchmark::State& state) {
    ensureApplication();
    QWidget window;
    QLineEdit edit(&window);
    {
        SharedState shared;
        const TForm2 editor(shared);
        window.setFixedSize(editor.ClientWidth(), editor.ClientHeight());
        const TEdit& text = *editor.KeyCodex;
        edit.setGeometry(text.Left(), text.Top(), text.Width(), text.Height());
    }
    window.show();
    repaintPending();
    QString text;
    for (auto _ : state) {
        if (text.size() == kMacroStrokes) {
            text.clear();
        }
        text += u'q';
        edit.setText(text);
        repaintPending();
    }
}
BENCHMARK(BM_EditorStrokeBaseline_LineEdit)->Unit(benchmark::kMicrosecond);

} // namespace
