#include "state/SharedState.h"
#include "editor/KeyboardTable.h"
#include "editor/TForm2.h"
#include "editor/Utf8View.h"
#include "platform/BuiltinPictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kMacroStrokes = 30;

void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "padprog_bench";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }
}

// A full macro typed on the on-screen keyboard: thirty releases of ordinary keys, each
// reading its normal picture from BMP/ and composing its stroke.
void BM_ComposeThirtyStrokeMacro(benchmark::State& state) {
    ensureApplication();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("BMP"));
    std::vector<const KeyboardKey*> keys;
    for (const KeyboardKey& key : kKeyboardKeys) {
        if (key.kind == KeyKind::Common && keys.size() < kMacroStrokes) {
            keys.push_back(&key);
            // The key's design picture stands in for its normal picture.
            QFile::copy(
                BuiltinPicture(QStringLiteral("editor/keys/%1.gif").arg(fromUtf8View(key.name))),
                dir.filePath(QStringLiteral("BMP/") + fromUtf8View(key.normalPicture)));
        }
    }
    SharedState shared;
    shared.AppPath = QFile::encodeName(dir.path()).toStdString();
    TForm2 editor(shared);
    for (auto _ : state) {
        editor.KeyCode->Lines().Clear();
        editor.KeyNum->Lines().Clear();
        editor.Hex_Text->Lines().Clear();
        editor.KeyCodex->SetText(QString());
        shared.Macro_Text.clear();
        for (const KeyboardKey* key : keys) {
            editor.KeyMouseUp(*key);
        }
        benchmark::DoNotOptimize(shared.Macro_Text.size());
    }
}
BENCHMARK(BM_ComposeThirtyStrokeMacro)->Unit(benchmark::kMicrosecond);

} // namespace
