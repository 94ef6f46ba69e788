// A person's run of every sensor window: the chip's row opened as the start window opens it,
// the view the load shows (the compact view where the window has one), the interval the load
// puts in its box, the simulated board at its full-speed timing and the real clock; Collect
// clicked, two seconds let pass, then five seconds measured. Beside it, in the same process
// right after, the plain program of plain_floor.h at the same pass rate (twice, the mean taken).
//
// Counters per window: `passes_per_s`, `cpu_percent` (process CPU time, user + system, per wall
// time, in % of one core), `cpu_per_pass_us`, `floor_cpu_per_pass_us` and `floor_ratio`
// (window / plain program). Run it on an X display for a person's figures (see bench/README.md).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryFile>
#include <cmath>
#include <memory>

#include "app/chip_table.h"
#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "plain_floor.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sim/simbackend.h"
#include "sim_runtime.h"
#include "windows/chip_table.h"
#include "windows/frmI2C_General.h"

namespace {

constexpr int kWarmupMs = 2000;
constexpr int kMeasuredMs = 5000;

// What a person does before Collect where a window needs it to read anything.
void prepare(const QString& entry) {
    if (entry == QLatin1String("TSR63120")) frmTSR63120::Default().OptPwr.setValue(1, true);
}

QWidget* shownSensorWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->findChild<QPushButton*>(QStringLiteral("cmdCollectData"))) return w;
    }
    return nullptr;
}

void BM_PersonRun(benchmark::State& state, const QString& entry) {
    auto backend = benchsim::FreshBoard();
    frmI2C_General::Default().Hide();

    bool opened = false;
    for (const win::ChipRow& row : app::ChipRows(backend->board())) {
        if (row.entry != entry) continue;
        row.mount();
        if (row.preLoad) row.preLoad();
        row.open();
        opened = true;
    }
    QWidget* w = opened ? shownSensorWindow() : nullptr;
    if (!w) {
        state.SkipWithError("the chip's window did not open");
        return;
    }
    prepare(entry);
    auto* collect = w->findChild<QPushButton*>(QStringLiteral("cmdCollectData"));
    auto* stop = w->findChild<QPushButton*>(QStringLiteral("cmdStopData"));
    QApplication::processEvents();

    double cpuUs = 0, wallMs = 0;
    int passes = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bool measuring = false, stopped = false;
        double cpu0 = 0;
        int count0 = 0;
        QElapsedTimer measured;
        // At each yield outside a transfer: the measurement's start after the warm-up, its end
        // after the measured span, with the run stopped as a person's click stops it.
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || stopped) return;
            if (!measuring && clock.elapsed() >= kWarmupMs) {
                measuring = true;
                cpu0 = benchfloor::processCpuUs();
                count0 = panels::PanelState().SampleCount;
                measured.start();
            } else if (measuring && measured.elapsed() >= kMeasuredMs) {
                stopped = true;
                cpuUs = benchfloor::processCpuUs() - cpu0;
                wallMs = double(measured.nsecsElapsed()) / 1e6;
                passes = panels::PanelState().SampleCount - count0;
                stop->click();
            }
        });
        collect->click();
        forms::SetYieldHook(nullptr);
        if (!stopped) state.SkipWithError("the collection ended before the measurement did");
    }
    if (passes > 0 && wallMs > 0) {
        const double perPass = cpuUs / passes;
        const double spacingMs = wallMs / passes;
        const int floorPasses = std::max(20, int(kMeasuredMs / spacingMs));
        // Twice, and the mean: one floor run alone strays by a third on this machine.
        const int floorMs = std::max(4, int(std::lround(spacingMs)));
        const double floorUs = (benchfloor::FloorCpuPerPass(floorPasses / 4, floorPasses, floorMs) +
                                benchfloor::FloorCpuPerPass(floorPasses / 4, floorPasses, floorMs)) /
                               2;
        state.counters["passes_per_s"] = passes * 1000.0 / wallMs;
        state.counters["cpu_percent"] = cpuUs / (wallMs * 10.0);
        state.counters["cpu_per_pass_us"] = perPass;
        state.counters["floor_cpu_per_pass_us"] = floorUs;
        state.counters["floor_ratio"] = floorUs > 0 ? perPass / floorUs : 0;
    }
    benchsim::EndRuntime();
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryFile screen;
    benchfloor::UseFullHdScreen(screen);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // One benchmark per row of the start window's list.
    for (const win::ChipRow& row : app::ChipRows(nullptr)) {
        benchmark::RegisterBenchmark(("BM_PersonRun/" + row.entry).toStdString().c_str(),
                                     [entry = row.entry](benchmark::State& s) { BM_PersonRun(s, entry); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
