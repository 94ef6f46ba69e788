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
#include <QGroupBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryFile>
#include <cmath>
#include <memory>

#include "app/chip_table.h"
#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "plain_floor.h"
#include "sim_runtime.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "platform/forms/own_background.h"
#include "sim/simbackend.h"
#include "windows/chip_table.h"
#include "windows/frmI2C_General.h"

namespace {

constexpr int kWarmupMs = 2000;
constexpr int kMeasuredMs = 5000;
// A window at ten passes a second takes 50 in five seconds, too few for a steady figure: its
// span is as long as it takes to reach this many.
constexpr int kLeastPasses = 150;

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

// The repaints the window's frames get (its group boxes, the scrolling content and its viewport,
// the window itself) and the pixels they paint: what a box that lets its parents show through
// costs them each time it changes.
class FrameRepaints : public QObject {
public:
    explicit FrameRepaints(QWidget& window) {
        window.installEventFilter(this);
        for (auto* frame : window.findChildren<QGroupBox*>()) frame->installEventFilter(this);
        for (auto* area : window.findChildren<QScrollArea*>()) {
            area->viewport()->installEventFilter(this);
            if (area->widget()) area->widget()->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // The window's repaints that go out to the screen: one per frame it shows.
        if (e->type() == QEvent::UpdateRequest && counting && o->isWidgetType() &&
            static_cast<QWidget*>(o)->isWindow())
            ++frames;
        if (e->type() == QEvent::Paint && counting) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
    bool counting = false;
    int frames = 0;
    int paints = 0;
    double pixels = 0;
};

// ownBackgrounds false: the boxes, labels and lights let their parents paint under them, as
// plain Qt controls do, to show what their own backgrounds save.
void BM_PersonRun(benchmark::State& state, const QString& entry, bool ownBackgrounds) {
    forms::SetOwnBackgrounds(ownBackgrounds);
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

    FrameRepaints frames(*w);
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
                frames.counting = true;
            } else if (measuring && measured.elapsed() >= kMeasuredMs &&
                       panels::PanelState().SampleCount - count0 >= kLeastPasses) {
                stopped = true;
                cpuUs = benchfloor::processCpuUs() - cpu0;
                wallMs = double(measured.nsecsElapsed()) / 1e6;
                passes = panels::PanelState().SampleCount - count0;
                frames.counting = false;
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
        const int floorPasses = std::max(kLeastPasses, int(kMeasuredMs / spacingMs));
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
        state.counters["frame_paints_per_pass"] = double(frames.paints) / passes;
        state.counters["frames_per_pass"] = double(frames.frames) / passes;
        state.counters["frame_px_per_pass"] = frames.pixels / passes;
    }
    benchsim::EndRuntime();
    forms::SetOwnBackgrounds(true);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryFile screen;
    benchfloor::UseFullHdScreen(screen);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // One benchmark per row of the start window's list, and each again with the parents painting
    // under the boxes.
    for (bool own : {true, false}) {
        for (const win::ChipRow& row : app::ChipRows(nullptr)) {
            const QString name = (own ? "BM_PersonRun/" : "BM_PersonRunParentsUnderBoxes/") + row.entry;
            benchmark::RegisterBenchmark(
                name.toStdString().c_str(),
                [entry = row.entry, own](benchmark::State& s) { BM_PersonRun(s, entry, own); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
