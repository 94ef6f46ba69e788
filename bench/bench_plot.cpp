// The strip chart's cost per sample: one ScrollTrace over the full chart, and clearing it.
// The picture is never shown, so its repaint is not part of the figures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>

#include "platform/forms/picturebox.h"
#include "plot/fastdrawing.h"
#include "plot/modwaveform_als.h"
#include "support/chart_grid.h"

namespace {

// A white chart with the windows' grid, saved as the background.
void PrepareChart(forms::PictureBox& pic) {
    plot::ResetWaveform();
    testsupport::DrawChartGrid(pic);
    plot::SavePlotBackground(pic);
    plot::Waveform().TraceColor = {255, 0, 0};
}

// One ScrollTrace per iteration over a full chart (start column 1) whose samples come from
// next(); touch marks the picture as written to by other drawing before each scroll.
// The argument names the way dense blocks are written (plot::SweepPath: 0 the best this
// processor runs, 1 512-bit, 2 256-bit, 3 one column at a time).
template <class Next>
void ScrollFullChart(benchmark::State& state, Next next, bool touch = false) {
    const auto path = static_cast<plot::SweepPath>(state.range(0));
    if (!plot::SweepPathRuns(path)) {
        state.SkipWithError("this processor lacks the vector unit");
        return;
    }
    plot::SetSweepPath(path);
    forms::PictureBox pic(404, 304);
    PrepareChart(pic);
    auto& pt = plot::Waveform().PlotTrace;
    for (int i = 0; i <= 403; ++i) pt[i] = next();
    for (int i = 404; i <= 410; ++i) pt[i] = 1;
    for (auto _ : state) {
        if (touch) pic.Image().bits()[0] ^= 0;  // a write access, as any drawing makes (a few ns)
        plot::ScrollTrace(pic, 1);
        pt[403] = next();
        benchmark::ClobberMemory();
    }
    plot::SetSweepPath(plot::SweepPath::Best);
}

// Rows 20 and 280 in turn, starting with 20.
auto Alternating() {
    return [row = 280]() mutable { return row = row == 20 ? 280 : 20; };
}

// Worst case: rows 20 and 280 alternate, so every column repairs and joins 260 rows.
void BM_ScrollTrace_FullChartAlternating(benchmark::State& state) {
    ScrollFullChart(state, Alternating());
}
BENCHMARK(BM_ScrollTrace_FullChartAlternating)->ArgName("path")->DenseRange(0, 3);

// The same, when something else has written to the picture since the last scroll (a re-scale,
// a stored trace): nothing of the old trace can be taken as drawn, every pixel is written.
void BM_ScrollTrace_FullChartAlternatingAfterOtherDrawing(benchmark::State& state) {
    ScrollFullChart(state, Alternating(), true);
}
BENCHMARK(BM_ScrollTrace_FullChartAlternatingAfterOtherDrawing)->ArgName("path")->DenseRange(0, 3);

// Noise over the whole scale: long joins of every length.
void BM_ScrollTrace_FullChartNoise(benchmark::State& state) {
    ScrollFullChart(state, [seed = uint32_t{1}]() mutable {
        seed = seed * 1664525u + 1013904223u;
        return int32_t(seed >> 8) % 304 + 1;
    });
}
BENCHMARK(BM_ScrollTrace_FullChartNoise)->ArgName("path")->DenseRange(0, 3);

// A slowly moving signal, the usual sight.
void BM_ScrollTrace_FullChartSine(benchmark::State& state) {
    ScrollFullChart(
        state, [n = 0L]() mutable { return int32_t(152 + std::lround(120 * std::sin(double(n++) / 30))); });
}
BENCHMARK(BM_ScrollTrace_FullChartSine)->ArgName("path")->DenseRange(0, 3);

void BM_RestorePlotBackground(benchmark::State& state) {
    forms::PictureBox pic(404, 304);
    PrepareChart(pic);
    for (auto _ : state) {
        plot::RestorePlotBackground(pic);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RestorePlotBackground);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
