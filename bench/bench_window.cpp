// What a running TSR63118 window costs as a person runs it: the window shown, the simulated
// board at its full-speed timing (1 ms per transfer, the chip's conversion delay), the real
// clock and a collection at 8 ms for a few seconds. Reported per pass: the process CPU time
// (getrusage, user + system: painting, text layout, yields, the transfers' own CPU, all of it)
// and the achieved trigger-to-trigger spacing, in the compact view and in the full view; painting
// as usual, and with the window's painting switched off (updates disabled), to show how much
// the painting pushes the pacing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryFile>
#include <cmath>
#include <memory>

#include "link/link_state.h"
#include "panels/common/collect_loop.h"
#include "panels/common/panel_state.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63118.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sim/scene.h"
#include "sim/simbackend.h"
#include "plain_floor.h"
#include "sim_runtime.h"
#include "sim/tsr63118.h"
#include "windows/frmI2C_General.h"

namespace {

using benchfloor::cpuPerWakeUs;
using benchfloor::FloorCpuPerPass;
using benchfloor::processCpuUs;

frmTSR63118& openWindow(std::shared_ptr<sim::SimBackend>& backend) {
    backend = benchsim::FreshBoard();
    // The bench scene moves (noise and drift), so the chart and the boxes change every pass.
    backend->board()->mount(0x44, std::make_shared<sim::Tsr63118>(sim::Scene::bench()));
    frmI2C_General::Default().Hide();
    frmProxOff::Default().Hide();
    frmTSR63118& w = frmTSR63118::Default();
    w.Show();
    w.OptMeasure.setValue(6, true);  // IR Cont.: a plain paced read per pass
    return w;
}

void BM_RunningWindow(benchmark::State& state) {
    constexpr int kInterval = 8;
    constexpr int kWarmup = 450;    // past the point where the chart is full
    constexpr int kMeasured = 375;  // three seconds at 8 ms
    const bool painting = state.range(0) != 0;
    const bool fullView = state.range(1) != 0;
    std::shared_ptr<sim::SimBackend> backend;
    frmTSR63118& w = openWindow(backend);
    // The load shows the compact view; the view label's double click switches to the full one.
    if (fullView) w.Label13_DblClick();
    w.Chart->txtInterval->setText(QString::number(kInterval));
    w.setUpdatesEnabled(painting);
    QApplication::processEvents();
    // The plain program right before and right after the window's run, in the same process: the
    // machine's load drifts over seconds, and the mean of the two halves sees what the run saw.
    const double floorBeforeUs = painting ? FloorCpuPerPass(kWarmup, kMeasured, kInterval) : 0;

    double cpuPerPass = 0, spacingMs = 0;
    for (auto _ : state) {
        int passes = 0;
        uint32_t firstDeadline = 0;
        double cpu0 = 0;
        // The probe runs once per paced pass, right after its wait; the deadline it reports is
        // the previous trigger's mark + interval, so deadline steps are trigger steps.
        panels::SetPaceProbe([&](const panels::PaceSample& s) {
            ++passes;
            if (passes == kWarmup) {
                firstDeadline = s.deadline;
                cpu0 = processCpuUs();
            }
            if (passes == kWarmup + kMeasured) {
                cpuPerPass = (processCpuUs() - cpu0) / kMeasured;
                spacingMs = double(s.deadline - firstDeadline) / kMeasured;
                w.cmdStopData_Click();
            }
        });
        w.cmdCollectData_Click();
        panels::SetPaceProbe(nullptr);
    }
    state.counters["cpu_per_pass_us"] = cpuPerPass;
    if (painting) {
        const double floorAfterUs = FloorCpuPerPass(kWarmup, kMeasured, kInterval);
        const double floorUs = (floorBeforeUs + floorAfterUs) / 2;
        state.counters["floor_cpu_per_pass_us"] = floorUs;
        state.counters["floor_spread"] = floorUs > 0 ? std::abs(floorAfterUs - floorBeforeUs) / floorUs : 0;
        state.counters["floor_ratio"] = floorUs > 0 ? cpuPerPass / floorUs : 0;
    }
    state.counters["spacing_ms"] = spacingMs;
    state.counters["requested_ms"] = kInterval;
    state.counters["cpu_per_wake_us"] = cpuPerWakeUs();
    state.counters["painting"] = painting ? 1 : 0;
    state.counters["full_view"] = fullView ? 1 : 0;
    benchsim::EndRuntime();
}
// Arguments: painting (1 as usual, 0 switched off), view (0 compact, 1 full).
BENCHMARK(BM_RunningWindow)
    ->ArgNames({"painting", "full_view"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryFile screen;
    benchfloor::UseFullHdScreen(screen);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
