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
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryFile>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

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

// The floor: a plain Qt program doing only the irreducible work of the window's pass, with no
// code of this program: four blocking waits (two transfers of 1 ms, the pacing wait to the
// tick, the 1 ms sleep after a scroll), four line edits set to new numbers, and a 404 x 304
// chart image scrolled by a column and repainted at most every 16 ms.
class PlainChart : public QWidget {
public:
    PlainChart() : image_(404, 304, QImage::Format_RGB32) {
        image_.fill(Qt::white);
        setFixedSize(404, 304);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void scroll(int row) {
        for (int y = 0; y < image_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::memmove(line, line + 1, sizeof(QRgb) * (image_.width() - 1));
            line[image_.width() - 1] = y >= row - 1 && y <= row + 1 ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
        }
        if (!frame_.isValid() || frame_.elapsed() >= 16) {
            frame_.restart();
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, image_);
    }

private:
    QImage image_;
    QElapsedTimer frame_;
};

double FloorCpuPerPass(int warmup, int measured, int intervalMs) {
    QWidget top;
    auto* grid = new QGridLayout(&top);
    QLineEdit* boxes[4];
    for (int i = 0; i < 4; ++i) grid->addWidget(boxes[i] = new QLineEdit, i, 0);
    auto* chart = new PlainChart;
    grid->addWidget(chart, 0, 1, 4, 1);
    top.show();
    QApplication::processEvents();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](int n) { return std::chrono::milliseconds(n); };
    auto deadline = Clock::now();
    uint32_t seed = 1;
    double cpu0 = 0;
    for (int pass = 0; pass < warmup + measured; ++pass) {
        if (pass == warmup) cpu0 = processCpuUs();
        deadline += ms(intervalMs);
        std::this_thread::sleep_for(ms(1));  // the data read on the wire
        QApplication::processEvents();
        seed = seed * 1664525u + 1013904223u;
        const int reading = int(seed >> 20);
        boxes[0]->setText(QString::number(reading));
        boxes[1]->setText(QString::number(reading, 16).toUpper());
        boxes[2]->setText(QString::number(reading / 3));
        boxes[3]->setText(QString::number(pass));
        std::this_thread::sleep_for(ms(1));  // the trigger on the wire
        QApplication::processEvents();
        chart->scroll(int(seed >> 8) % 304);
        std::this_thread::sleep_for(ms(1));  // the sleep after a scroll
        QApplication::processEvents();
        std::this_thread::sleep_until(deadline);  // the pacing wait
    }
    return (processCpuUs() - cpu0) / measured;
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
    if (painting) {
        // The plain program in the same process right after, so one run gives the ratio.
        const double floorUs = FloorCpuPerPass(kWarmup, kMeasured, kInterval);
        state.counters["floor_cpu_per_pass_us"] = floorUs;
        state.counters["floor_ratio"] = floorUs > 0 ? cpuPerPass / floorUs : 0;
    }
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
