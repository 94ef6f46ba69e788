// The strip chart's cost per sample: one ScrollTrace over the full chart, and clearing it.
// The picture is never shown, so its repaint is not part of the figures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>

#include "platform/forms/picturebox.h"
#include "plot/fastdrawing.h"
#include "plot/modwaveform_als.h"

namespace {

// A white chart with the windows' grid, saved as the background.
void PrepareChart(forms::PictureBox& pic) {
    plot::ResetWaveform();
    plot::FastDrawing fd;
    plot::PixelArray data;
    fd.GetImageData(pic, data);
    const int w = fd.GetImageWidth(pic), h = fd.GetImageHeight(pic);
    for (int x = 40; x <= w; x += 40)
        for (int y = 0; y <= h; ++y) data(0, x, y) = data(1, x, y) = data(2, x, y) = 0;
    for (int x = 0; x <= w; ++x)
        for (int y = 0; y <= h; y += 30) data(0, x, y) = data(1, x, y) = data(2, x, y) = 0;
    fd.SetImageData(pic, data);
    plot::SavePlotBackground(pic);
    plot::Waveform().TraceColor = {255, 0, 0};
}

// Worst case: rows 20 and 280 alternate, so every column repairs and joins 260 rows.
void BM_ScrollTrace_FullChartAlternating(benchmark::State& state) {
    forms::PictureBox pic(404, 304);
    PrepareChart(pic);
    auto& pt = plot::Waveform().PlotTrace;
    for (int i = 0; i <= 403; ++i) pt[i] = i % 2 ? 280 : 20;
    for (int i = 404; i <= 410; ++i) pt[i] = 1;
    for (auto _ : state) {
        plot::ScrollTrace(pic, 1);
        pt[403] = pt[402] == 20 ? 280 : 20;  // the next sample keeps the pattern alternating
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollTrace_FullChartAlternating);

// The same, when something else has written to the picture since the last scroll (a re-scale,
// a stored trace): nothing of the old trace can be taken as drawn, every pixel is written.
void BM_ScrollTrace_FullChartAlternatingAfterOtherDrawing(benchmark::State& state) {
    forms::PictureBox pic(404, 304);
    PrepareChart(pic);
    auto& pt = plot::Waveform().PlotTrace;
    for (int i = 0; i <= 403; ++i) pt[i] = i % 2 ? 280 : 20;
    for (int i = 404; i <= 410; ++i) pt[i] = 1;
    for (auto _ : state) {
        pic.Image().bits()[0] ^= 0;  // a write access, as any drawing makes (a few ns)
        plot::ScrollTrace(pic, 1);
        pt[403] = pt[402] == 20 ? 280 : 20;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollTrace_FullChartAlternatingAfterOtherDrawing);

// Noise over the whole scale: long joins of every length.
void BM_ScrollTrace_FullChartNoise(benchmark::State& state) {
    forms::PictureBox pic(404, 304);
    PrepareChart(pic);
    auto& pt = plot::Waveform().PlotTrace;
    uint32_t seed = 1;
    auto sample = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int32_t(seed >> 8) % 304 + 1;
    };
    for (int i = 0; i <= 403; ++i) pt[i] = sample();
    for (int i = 404; i <= 410; ++i) pt[i] = 1;
    for (auto _ : state) {
        plot::ScrollTrace(pic, 1);
        pt[403] = sample();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollTrace_FullChartNoise);

// A slowly moving signal, the usual sight.
void BM_ScrollTrace_FullChartSine(benchmark::State& state) {
    forms::PictureBox pic(404, 304);
    PrepareChart(pic);
    auto& pt = plot::Waveform().PlotTrace;
    pt.fill(1);
    long n = 0;
    auto sample = [&n] { return int32_t(152 + std::lround(120 * std::sin(double(n++) / 30))); };
    for (int i = 0; i <= 403; ++i) pt[i] = sample();
    for (auto _ : state) {
        plot::ScrollTrace(pic, 1);
        pt[403] = sample();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollTrace_FullChartSine);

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
