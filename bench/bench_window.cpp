// What a running TSR63118 window costs as a person runs it: the window shown, the simulated
// board at its full-speed timing (1 ms per transfer, the chip's conversion delay), the real
// clock and a collection at 8 ms for a few seconds. Reported per pass: the process CPU time
// (getrusage, user + system: painting, text layout, yields, the transfers' own CPU, all of it)
// and the achieved trigger-to-trigger spacing. BM_RunningWindow/1 paints as usual, /0 is the
// same run with the window's painting switched off (updates disabled), to show how much the
// painting pushes the pacing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryFile>
#include <memory>

#include "link/link_state.h"
#include "panels/common/collect_loop.h"
#include "panels/common/panel_state.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63118.h"
#include "platform/clock/clock.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sim/scene.h"
#include "sim/simbackend.h"
#include "sim/tsr63118.h"
#include "windows/frmI2C_General.h"

namespace {

forms::ScriptedDialogs gDialogs;

double processCpuUs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return us(ru.ru_utime) + us(ru.ru_stime);
}

// The CPU one blocking 1 ms sleep costs this machine (its wake-up), measured in the same run: a
// pass blocks several times (each transfer's time on the wire, the pacing wait, the sleep after
// a scroll), so the CPU per pass has that many of these in it whatever the program does.
double cpuPerWakeUs() {
    constexpr int kSleeps = 200;
    const double cpu0 = processCpuUs();
    for (int i = 0; i < kSleeps; ++i) platform::CurrentClock().sleepUs(1000);
    return (processCpuUs() - cpu0) / kSleeps;
}

frmTSR63118& openWindow(std::shared_ptr<sim::SimBackend>& backend) {
    forms::ResetRuntime();
    usbkit::ResetKitForTests();
    backend = std::make_shared<sim::SimBackend>(0x1234);
    backend->setTransferTimeUs(sim::SimBackend::kDefaultTransferTimeUs);
    usbkit::SetBackend(backend);
    lnk::ResetLinkState();
    panels::ResetSharedState();
    lnk::Link().VendorIdSetting = 0x1234;
    forms::SetDialogs(&gDialogs);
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
    std::shared_ptr<sim::SimBackend> backend;
    frmTSR63118& w = openWindow(backend);
    w.Chart->txtInterval->setText(QString::number(kInterval));
    w.setUpdatesEnabled(painting);
    QApplication::processEvents();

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
    state.counters["spacing_ms"] = spacingMs;
    state.counters["requested_ms"] = kInterval;
    state.counters["cpu_per_wake_us"] = cpuPerWakeUs();
    state.counters["painting"] = painting ? 1 : 0;
    forms::ResetRuntime();
    usbkit::ResetKitForTests();
    usbkit::SetBackend(nullptr);
}
BENCHMARK(BM_RunningWindow)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A full-HD screen, as a person has it: on the offscreen platform's own small screen the
    // window scrolls and most of its boxes would never be painted.
    QTemporaryFile screen;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screen.open()) {
        screen.write(R"({ "screens": [ { "name": "hd", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96 } ] })");
        screen.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
