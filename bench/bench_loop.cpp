// The collection loop of the multi-function windows on the simulated board:
// - BM_CollectPassOwnWork/chip/shown: the program's own work per pass (decode, conversions,
//   statistics, widget texts, the chart scroll and draw, the pass's yields) with a full chart,
//   for the TSR63118 in "IR Cont" (chip 0), the TSR63121 in "Prox. Cont" at 12 bits, signed (1)
//   and the TSR63123 in "ALS Cont." with lux (2). The board
//   answers at once (no transfer time, no conversion delay) and the clock is a fake one that
//   steps 8 ms each pass, so no pass waits or sleeps, yet the time boxes move; the scene is the
//   bench's moving one (noise, drift), so the reading boxes change as in a person's run and the
//   figure includes their text layout (and, shown, their painting offscreen); the cost of the pass's one
//   register-read exchange through the kit and the board, measured alone, is taken off. Counters: pass_us,
//   exchange_us, own_us.
// - BM_LightOnlyPassOwnWork: the same for the TSR63103/4 window (its data read of registers 4-7,
//   decode, chart point, count and scroll, the boxes and the pass's yields).
// - BM_Tsr63101PassOwnWork: the same for the TSR63101/2 window (its read without a register byte
//   and its trigger write taken off, decode, chart point, count and scroll, the boxes, yields).
// - BM_Tsr63113PassOwnWork: the same for the TSR63113 window, whose data read goes through the
//   window-owned pair.
// - BM_Tsr63120PassOwnWork: the same for the TSR63120 window (its data read, the one-shot
//   command write of its trigger steps, lux, chart point, count and scroll, the boxes and the
//   pass's yields); both exchanges are taken off.
// - BM_PacedWait/8, /20: with the real clock and the board's full-speed timing (1 ms per
//   transfer), where each paced wait ends against the tick it aims for (deadline - 3 ms).
//   Counters: p50_err_us, p99_err_us, max_err_us, mean_interval_ms against requested_ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "link/exchange.h"
#include "link/link_state.h"
#include "panels/common/collect_loop.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63118.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "platform/clock/clock.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "plot/modwaveform_als.h"
#include "sim/scene.h"
#include "sim/simbackend.h"
#include "sim/tsr63101.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "sim/tsr63120.h"
#include "windows/frmI2C_General.h"

namespace {

using Steady = std::chrono::steady_clock;

forms::ScriptedDialogs gDialogs;

// A window of the bench: its chip model, the start window's steps for its row, and the
// operation a person watches on it.
struct BenchWindow {
    sim::Tsr63118::Options model;
    panels::mf::MultiFunctionWindow& (*show)();
    int operation;
};

const BenchWindow& benchWindow(int chip) {
    static const BenchWindow windows[3] = {
        {sim::Tsr63118::Options::tsr63118(),
         []() -> panels::mf::MultiFunctionWindow& {
             frmProxOff::Default().Hide();
             frmTSR63118& w = frmTSR63118::Default();
             w.Show();
             return w;
         },
         6},  // IR Cont.: a plain paced read per pass
        {sim::Tsr63118::Options::tsr63121(),
         []() -> panels::mf::MultiFunctionWindow& {
             frmTSR63121& w = frmTSR63121::Default();
             w.Show();
             return w;
         },
         7},  // Prox. Cont: the signed decode and chart row
        {sim::Tsr63118::Options::tsr63123(),
         []() -> panels::mf::MultiFunctionWindow& {
             frmTSR63123& w = frmTSR63123::Default();
             w.Show();
             return w;
         },
         5},  // ALS Cont.: counts to lux
    };
    return windows[std::clamp(chip, 0, 2)];
}

// The start window's steps for the chip's row on a fresh simulated board.
panels::mf::MultiFunctionWindow& openWindow(std::shared_ptr<sim::SimBackend>& backend, uint64_t transferUs,
                                            bool conversionDelay, int chip = 0) {
    forms::ResetRuntime();
    usbkit::ResetKitForTests();
    backend = std::make_shared<sim::SimBackend>(0x1234);
    backend->setTransferTimeUs(transferUs);
    usbkit::SetBackend(backend);
    lnk::ResetLinkState();
    panels::ResetSharedState();
    lnk::Link().VendorIdSetting = 0x1234;
    usbkit::Trace::instance().setEnabled(false);
    forms::SetDialogs(&gDialogs);
    const BenchWindow& bench = benchWindow(chip);
    sim::Tsr63118::Options options = bench.model;
    if (!conversionDelay) options.conversionUs = {0, 0, 0, 0};
    // The bench's moving scene (noise, drift and a target), so the boxes change as in a person's run.
    backend->board()->mount(0x44, std::make_shared<sim::Tsr63118>(sim::Scene::bench(), options));
    frmI2C_General::Default().Hide();
    panels::mf::MultiFunctionWindow& w = bench.show();
    w.OptMeasure.setValue(bench.operation, true);
    return w;
}

void closeWindow() {
    forms::SetYieldHook(nullptr);
    forms::ResetRuntime();
    usbkit::ResetKitForTests();
    usbkit::SetBackend(nullptr);
    platform::SetClock(nullptr);
}

// range(0) the chip (above); range(1) 1: the window is shown, so each pass's yield also paints what changed
// (the chart, the boxes); 0: hidden, the work of the pass without the painting.
// The pass's own work: passes of a collection started by `collect`, back to back, less the cost
// of the data read `exchange` alone on a held link.
constexpr int kWarmup = 450;  // past the point where the chart is full
constexpr int kMeasured = 3000;
constexpr uint32_t kPassMs = 8;  // the clock's step per pass

// How the passes are counted: at the yields a pass makes outside its exchanges (yieldsPerPass
// of them: a paired measurement yields between its transfers; `skip` leaves out yields that are
// not the pass's own, such as the window-owned write's yield before its transfer, inside the
// exchange measured alone), or, for a window whose trigger steps yield too, at the end of each
// pass's pacing wait.
enum class PassCount { Yield, PaceProbe };

bool noSkip() {
    return false;
}

template <class Collect, class Exchange>
void MeasurePassOwnWork(benchmark::State& state, Collect collect, Exchange exchange, int yieldsPerPass = 1,
                        bool (*skip)() = noSkip, PassCount counted = PassCount::Yield) {
    double passUs = 0, exchangeUs = 0;
    for (auto _ : state) {
        int passes = 0;
        Steady::time_point t0{}, t1{};
        const auto onPass = [&] {
            ++passes;
            // The fake clock moves a paced pass's worth each pass, so the time boxes change too;
            // the pass still never waits.
            if (passes % yieldsPerPass == 0)
                if (auto* fake = dynamic_cast<platform::FakeClock*>(&platform::CurrentClock()))
                    fake->advanceMs(kPassMs);
            if (passes == kWarmup * yieldsPerPass) t0 = Steady::now();
            if (passes == (kWarmup + kMeasured) * yieldsPerPass) {
                t1 = Steady::now();
                lnk::Shared().CollectRunning = false;
            }
        };
        if (counted == PassCount::PaceProbe) {
            panels::SetPaceProbe([&](const panels::PaceSample&) { onPass(); });
        } else {
            forms::SetYieldHook([&] {
                // Not the yields of the link's open, which come before the link is held.
                if (forms::TransferInFlight() || !lnk::Shared().CollectRunning ||
                    !lnk::Shared().KeepConnected || skip())
                    return;
                onPass();
            });
        }
        collect();
        forms::SetYieldHook(nullptr);
        panels::SetPaceProbe(nullptr);
        const double pass = std::chrono::duration<double, std::micro>(t1 - t0).count() / kMeasured;

        // The same exchange alone, on a held link.
        lnk::Shared().KeepConnected = false;
        panels::WrapOpen();
        lnk::Shared().KeepConnected = true;
        const auto e0 = Steady::now();
        for (int i = 0; i < kMeasured; ++i) {
            forms::TransferScope scope;
            exchange();
        }
        const double ex = std::chrono::duration<double, std::micro>(Steady::now() - e0).count() / kMeasured;
        lnk::Shared().KeepConnected = false;
        panels::WrapClose();

        passUs = pass;
        exchangeUs = ex;
        state.SetIterationTime((pass - ex) * 1e-6);
    }
    state.counters["pass_us"] = passUs;
    state.counters["exchange_us"] = exchangeUs;
    state.counters["own_us"] = passUs - exchangeUs;
}

void BM_CollectPassOwnWork(benchmark::State& state) {
    platform::FakeClock fake;
    platform::SetClock(&fake);
    std::shared_ptr<sim::SimBackend> backend;
    panels::mf::MultiFunctionWindow& w = openWindow(backend, 0, false, static_cast<int>(state.range(0)));
    w.Chart->txtInterval->setText("0");
    if (state.range(1) == 0) w.Hide();

    MeasurePassOwnWork(
        state, [&] { w.cmdCollectData_Click(); },
        [] { benchmark::DoNotOptimize(panels::SendRegisterRead(2, 0x89, 2, 3)); });
    closeWindow();
}
BENCHMARK(BM_CollectPassOwnWork)
    ->ArgNames({"chip", "shown"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

// A fresh simulated board answering at once, the program's state back to its start.
void freshBoard(std::shared_ptr<sim::SimBackend>& backend) {
    forms::ResetRuntime();
    usbkit::ResetKitForTests();
    backend = std::make_shared<sim::SimBackend>(0x1234);
    backend->setTransferTimeUs(0);
    usbkit::SetBackend(backend);
    lnk::ResetLinkState();
    panels::ResetSharedState();
    lnk::Link().VendorIdSetting = 0x1234;
    usbkit::Trace::instance().setEnabled(false);
    forms::SetDialogs(&gDialogs);
}

// The start window's steps for a light-only row on a fresh simulated board, the chip out of
// reset with a reading inside full scale.
template <class W>
W& openLightOnly(std::shared_ptr<sim::SimBackend>& backend,
                 sim::Tsr63103::Options options = sim::Tsr63103::Options::tsr63103()) {
    freshBoard(backend);
    backend->board()->mount(0x44, std::make_shared<sim::Tsr63103>(sim::Scene::bench(), options));
    frmI2C_General::Default().Hide();
    W& w = W::Default();
    w.Show();
    w.cmdSetCommand_Click();
    return w;
}

// range(0) 1: shown, 0: hidden (as BM_CollectPassOwnWork).
void BM_LightOnlyPassOwnWork(benchmark::State& state) {
    platform::FakeClock fake;
    platform::SetClock(&fake);
    std::shared_ptr<sim::SimBackend> backend;
    frmTSR63103& w = openLightOnly<frmTSR63103>(backend);
    fake.sleepMs(200);  // first conversions in
    w.txtInterval->setText("0");
    if (state.range(0) == 0) w.Hide();

    MeasurePassOwnWork(
        state, [&] { w.cmdCollectData_Click(); },
        [] { benchmark::DoNotOptimize(panels::SendRegisterRead(2, 0x89, 4, 5)); });
    closeWindow();
}
BENCHMARK(BM_LightOnlyPassOwnWork)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

// The TSR63113 window's pass: its data read through the window-owned pair (the device
// information and the pipe list fetched for the write and for the read), the high-byte check,
// the sample bytes and the hex reading, chart point, count and scroll; the exchange alone goes
// through the same pair. range(0) 1: shown, 0: hidden.
void BM_Tsr63113PassOwnWork(benchmark::State& state) {
    platform::FakeClock fake;
    platform::SetClock(&fake);
    std::shared_ptr<sim::SimBackend> backend;
    frmTSR63113& w = openLightOnly<frmTSR63113>(backend, sim::Tsr63103::Options::tsr63113());
    int failed = 0;
    fake.sleepMs(200);
    w.txtInterval->setText("0");
    if (state.range(0) == 0) w.Hide();

    MeasurePassOwnWork(
        state, [&] { w.cmdCollectData_Click(); },
        [&failed] {
            const lnk::Reply r = panels::SendRegisterRead(lnk::TransferKind::Window, 2, 0x89, 4, 5);
            if (!r.ok() || r[0] != 2) ++failed;
        },
        1, [] { return lnk::PipeTransfer().PipeNum == lnk::Shared().I2cPipe; });
    // A refused or failed exchange would make the pass look cheaper than it is.
    if (failed != 0) state.SkipWithError("the exchange alone did not reach the chip");
    closeWindow();
}
BENCHMARK(BM_Tsr63113PassOwnWork)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

// The TSR63101/2 window's pass: its read without a register byte and the trigger that starts
// the next conversion (both taken off as the pass's transfers), the decode, chart point, count,
// scroll and boxes. range(0) 1: shown, 0: hidden.
void BM_Tsr63101PassOwnWork(benchmark::State& state) {
    platform::FakeClock fake;
    platform::SetClock(&fake);
    std::shared_ptr<sim::SimBackend> backend;
    freshBoard(backend);
    backend->board()->mount(0x44, std::make_shared<sim::Tsr63101>(sim::Scene::bench()));
    frmI2C_General::Default().Hide();
    frmTSR63101& w = frmTSR63101::Default();
    w.Show();
    w.ModeIndex = 2;
    w.cmdSetMode_Click();
    w.txtInterval->setText("0");
    if (state.range(0) == 0) w.Hide();

    MeasurePassOwnWork(
        state, [&] { w.cmdCollectData_Click(); },
        [] {
            benchmark::DoNotOptimize(lnk::Exchange(lnk::TransferKind::Quick, {2, 0x89}, 5));
            benchmark::DoNotOptimize(lnk::Send(lnk::TransferKind::Quick, 2, {0, 0x88, 0}));
        });
    closeWindow();
}
BENCHMARK(BM_Tsr63101PassOwnWork)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

// The start window's steps for the "TSR63120" row on a fresh simulated board: the window's
// load writes the command register; the collection enables the core and writes it once more
// in every pass (one shot) before the next read.
void BM_Tsr63120PassOwnWork(benchmark::State& state) {
    platform::FakeClock fake;
    platform::SetClock(&fake);
    std::shared_ptr<sim::SimBackend> backend;
    freshBoard(backend);
    backend->board()->mount(0x44, std::make_shared<sim::Tsr63120>(sim::Scene::bench()));
    frmI2C_General::Default().Hide();
    frmTSR63120& w = frmTSR63120::Default();
    w.Show();
    w.txtInterval->setText("0");
    if (state.range(0) == 0) w.Hide();

    // The exchanges of a pass: the data read, and the one-shot command write.
    MeasurePassOwnWork(
        state, [&] { w.cmdCollectData_Click(); },
        [] {
            benchmark::DoNotOptimize(panels::SendRegisterRead(lnk::TransferKind::Window, 2, 0x89, 1, 3));
            benchmark::DoNotOptimize(panels::SendRegisterWrite(lnk::TransferKind::Window, 0x88, 0, {0x84}));
        },
        1, noSkip, PassCount::PaceProbe);
    closeWindow();
}
BENCHMARK(BM_Tsr63120PassOwnWork)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

// The start window's steps for the "TSR63115" row, or the "TSR63122" row, on a fresh simulated
// board, in the operation given.
panels::lp::LightProxWindow& openLightProx(std::shared_ptr<sim::SimBackend>& backend, int operation,
                                           bool tsr63122) {
    freshBoard(backend);
    backend->board()->mount(0x44, std::make_shared<sim::Tsr63115>(
                                      sim::Scene::bench(), tsr63122 ? sim::Tsr63115::Options::tsr63122()
                                                                    : sim::Tsr63115::Options::tsr63115()));
    frmI2C_General::Default().Hide();
    panels::lp::LightProxWindow& w =
        tsr63122 ? static_cast<panels::lp::LightProxWindow&>(frmTSR63122::Default()) : frmTSR63115::Default();
    w.Show();
    w.OptMeasure.setValue(operation, true);
    return w;
}

// range(0) the operation: 5 "ALS Cont." and 6 "IR Cont" (one data read a pass), 4 "(Prox-IR)
// Calculated" (the pair's five transfers a pass, its conversion waits set to 0); range(1) shown
// or hidden; range(2) the window: 0 the TSR63115's, 1 the TSR63122's.
void BM_LightProxPassOwnWork(benchmark::State& state) {
    platform::FakeClock fake;
    platform::SetClock(&fake);
    std::shared_ptr<sim::SimBackend> backend;
    const int operation = static_cast<int>(state.range(0));
    panels::lp::LightProxWindow& w = openLightProx(backend, operation, state.range(2) == 1);
    fake.sleepMs(200);  // first conversions in
    w.Chart->txtInterval->setText("0");
    w.txtSampling_Delay->setText("0");
    if (state.range(1) == 0) w.Hide();

    if (operation == 4) {
        // The yields of one pass, counted over a hundred passes of a first run.
        long yields = 0;
        int32_t first = -1;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || !lnk::Shared().CollectRunning || !lnk::Shared().KeepConnected)
                return;
            const int32_t c = panels::PanelState().SampleCount;
            if (c >= 20 && first < 0) first = c;
            if (first < 0) return;
            if (c >= first + 100) {
                lnk::Shared().CollectRunning = false;
                return;
            }
            ++yields;
        });
        w.cmdCollectData_Click();
        forms::SetYieldHook(nullptr);
        const int perPass = std::max(1, static_cast<int>(std::lround(double(yields) / 100)));
        state.counters["yields_per_pass"] = perPass;
        MeasurePassOwnWork(
            state, [&] { w.cmdCollectData_Click(); },
            [] {
                for (uint8_t command : {uint8_t(0x60), uint8_t(0x40)}) {
                    panels::SendRegisterWrite(0x89, 0, {command});
                    benchmark::DoNotOptimize(panels::SendRegisterRead(2, 0x89, 2, 5));
                }
                panels::SendRegisterWrite(0x89, 0, {0x00});
            },
            perPass);
    } else {
        MeasurePassOwnWork(
            state, [&] { w.cmdCollectData_Click(); },
            [] { benchmark::DoNotOptimize(panels::SendRegisterRead(2, 0x89, 2, 3)); });
    }
    closeWindow();
}
BENCHMARK(BM_LightProxPassOwnWork)
    ->ArgNames({"operation", "shown", "tsr63122"})
    ->Args({5, 1, 0})
    ->Args({5, 0, 0})
    ->Args({4, 1, 0})
    ->Args({4, 0, 0})
    ->Args({6, 1, 1})
    ->Args({6, 0, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

void BM_PacedWait(benchmark::State& state) {
    const int interval = static_cast<int>(state.range(0));
    const int passes = 5000 / interval;  // about five seconds of pacing
    std::shared_ptr<sim::SimBackend> backend;
    panels::mf::MultiFunctionWindow& w = openWindow(backend, sim::SimBackend::kDefaultTransferTimeUs, true);
    w.Chart->txtInterval->setText(QString::number(interval));

    std::vector<double> errors;
    std::vector<uint32_t> deadlines;
    for (auto _ : state) {
        errors.clear();
        deadlines.clear();
        panels::SetPaceProbe([&](const panels::PaceSample& s) {
            // The wait aims for the millisecond tick 3 ms before the deadline.
            const double target = (double(s.deadline) - 3) * 1000.0;
            errors.push_back(double(s.wokeUs) - target);
            deadlines.push_back(s.deadline);
            if (int(deadlines.size()) >= passes) lnk::Shared().CollectRunning = false;
        });
        w.cmdCollectData_Click();
        panels::SetPaceProbe(nullptr);
    }
    // The first pass waits for the start mark's deadline; the rest for their triggers'.
    if (!errors.empty()) errors.erase(errors.begin());
    std::vector<double> sorted = errors;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) { return sorted.empty() ? 0 : sorted[size_t(p * (sorted.size() - 1))]; };
    state.counters["p50_err_us"] = pct(0.5);
    state.counters["p99_err_us"] = pct(0.99);
    state.counters["max_err_us"] = sorted.empty() ? 0 : sorted.back();
    state.counters["min_err_us"] = sorted.empty() ? 0 : sorted.front();
    if (deadlines.size() > 2)
        state.counters["mean_interval_ms"] =
            double(deadlines.back() - deadlines[1]) / double(deadlines.size() - 2);
    state.counters["requested_ms"] = interval;
    closeWindow();
}
BENCHMARK(BM_PacedWait)->Arg(8)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
