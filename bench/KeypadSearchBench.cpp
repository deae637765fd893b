#include "tools/hidfixture/HidFixtureTree.h"

#include "device/KeypadSearch.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One full search: kMaxSearchedInterfaces keyboards that are not the keypad, each opened,
// identified and closed again.
void BM_SearchFortyInterfacesWithoutKeypad(benchmark::State& state) {
    QTemporaryDir dir;
    HidFixtureTree tree(dir.path().toStdString());
    FixtureHidDevice keyboard;
    keyboard.vendor = 0x046D;
    keyboard.reportDescriptor = SampleDescriptors::bootKeyboard();
    for (unsigned number = 0; number < kMaxSearchedInterfaces; ++number) {
        tree.add(number, keyboard);
    }
    const HidRoots roots = tree.roots();
    PosixDeviceIo io;
    for (auto _ : state) {
        SharedState shared;
        benchmark::DoNotOptimize(SearchKeypad(shared, roots, io));
    }
}
BENCHMARK(BM_SearchFortyInterfacesWithoutKeypad)->Unit(benchmark::kMicrosecond);

} // namespace
