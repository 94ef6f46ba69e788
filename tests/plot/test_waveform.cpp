// The strip chart, judged by the pixels it leaves in the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/forms/picturebox.h"
#include "plot/fastdrawing.h"
#include "plot/modwaveform_als.h"
#include "support/chart_grid.h"
#include "support/paint_counter.h"

namespace {

using plot::Waveform;

constexpr int kW = 404;
constexpr int kH = 304;
// What the picture shows before a scroll where nothing is drawn or repaired: any pixel still
// holding it afterwards was left alone.
constexpr QRgb kStale = 0xFF123456u;

// A background with a different colour in every pixel, so a repair from the wrong place shows.
QRgb BackgroundAt(int x, int y) {
    return qRgb(x & 0xFF, y & 0xFF, 0x40 | (x >> 8) | ((y >> 8) << 1));
}

void Paint(forms::PictureBox& pic, const std::function<QRgb(int, int)>& colour) {
    QImage& img = pic.Image();
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) row[x] = colour(x, y);
    }
}

// First differing pixel, or an empty text when the pictures agree.
std::string FirstDifference(const QImage& got, const QImage& want) {
    if (got.size() != want.size() || got.format() != want.format()) return "sizes or formats differ";
    for (int y = 0; y < want.height(); ++y) {
        if (std::memcmp(got.constScanLine(y), want.constScanLine(y), size_t(want.width()) * 4) == 0) continue;
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y)) {
                char buf[120];
                std::snprintf(buf, sizeof buf, "pixel (%d, %d): got %08X, want %08X", x, y, got.pixel(x, y),
                              want.pixel(x, y));
                return buf;
            }
    }
    return {};
}

using testsupport::PaintCounter;
using testsupport::RunEvents;

class StripChart : public ::testing::Test {
protected:
    void SetUp() override {
        plot::ResetWaveform();
        Waveform().TraceColor = {0, 200, 30};
        Waveform().PlotTrace.fill(1);
        Paint(pic, BackgroundAt);
        plot::SavePlotBackground(pic);
    }
    void TearDown() override { plot::ResetWaveform(); }
    QRgb Colour() const {
        const auto& c = Waveform().TraceColor;
        return qRgb(c.Red, c.Green, c.Blue);
    }
    forms::PictureBox pic{kW, kH};
};

// ---- ScrollTrace against hand-worked columns -------------------------------------------------

struct Column {
    int x;
    int repairLo, repairHi;  // rows given the background back; lo > hi: none
    int traceLo, traceHi;    // rows in the trace colour (drawn after the repair)
};

struct ScrollCase {
    const char* name;
    int start;
    std::vector<std::pair<int, int32_t>> before;  // PlotTrace elements set before the scroll (others 1)
    std::vector<Column> columns;                  // every column not listed keeps its stale pixels
    std::vector<std::pair<int, int32_t>> after;   // PlotTrace elements expected afterwards
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

// PlotTrace(i) = 20 for even i and 280 for odd i, 0..403: the long join in every column.
std::vector<std::pair<int, int32_t>> Alternating() {
    std::vector<std::pair<int, int32_t>> v;
    for (int i = 0; i <= 403; ++i) v.push_back({i, i % 2 ? 280 : 20});
    return v;
}
std::vector<Column> AlternatingColumns() {
    std::vector<Column> v;
    for (int x = 0; x <= 401; ++x)
        v.push_back(x % 2 ? Column{x, 19, 281, 19, 280} : Column{x, 19, 281, 20, 281});
    v.push_back({402, 19, 281, 279, 281});  // the newest sample: its point only
    return v;
}
std::vector<std::pair<int, int32_t>> AlternatingAfter() {
    std::vector<std::pair<int, int32_t>> v;
    for (int i = 0; i <= 402; ++i) v.push_back({i, i % 2 ? 20 : 280});
    v.push_back({403, 280});
    return v;
}

const std::vector<ScrollCase>& Cases() {
    static const std::vector<ScrollCase> cases = {
        {"start_above_403_draws_nothing", 404, {{402, 100}, {403, 200}}, {}, {{402, 100}, {403, 200}}},
        {"start_far_above_403", 2000, {{1, 7}, {403, 9}}, {}, {{1, 7}, {403, 9}}},
        {"start_403_draws_the_newest_column_only",
         403,
         {{402, 100}, {403, 150}},
         {{402, 99, 151, 149, 151}},
         {{401, 1}, {402, 150}, {403, 150}}},
        {"rising_and_falling_joins",
         400,
         {{399, 50}, {400, 60}, {401, 40}, {402, 40}, {403, 0}},
         {{399, 49, 61, 40, 61}, {400, 39, 61, 39, 41}, {401, 1, 0, 0, 41}, {402, 0, 41, 0, 2}},
         {{398, 1}, {399, 60}, {400, 40}, {401, 40}, {402, 1}, {403, 0}}},
        {"zero_moves_in_as_row_1",
         401,
         {{400, 10}, {401, 0}, {402, 5}, {403, 5}},
         {{400, 0, 11, 0, 5}, {401, 0, 6, 4, 6}, {402, 1, 0, 4, 6}},
         {{400, 1}, {401, 5}, {402, 5}}},
        {"equal_neighbours_repair_nothing",
         401,
         {{400, 70}, {401, 70}, {402, 70}, {403, 70}},
         {{400, 1, 0, 69, 71}, {401, 1, 0, 69, 71}, {402, 1, 0, 69, 71}},
         {{400, 70}, {401, 70}, {402, 70}}},
        {"rows_1_and_304_at_the_edges",
         402,
         {{401, 304}, {402, 1}, {403, 304}},
         {{401, 0, 303, 0, 303}, {402, 0, 303, 303, 303}},
         {{401, 1}, {402, 304}, {403, 304}}},
        {"full_chart_from_column_1", 1, Alternating(), AlternatingColumns(), AlternatingAfter()},
        {"start_below_1_redraws_from_column_0", -3, Alternating(), AlternatingColumns(), AlternatingAfter()},
    };
    return cases;
}

class ScrollTraceCases : public StripChart, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTraceCases, LeavesExactlyThePointsJoinsAndRepairs) {
    const ScrollCase& c = GetParam();
    for (auto [i, v] : c.before) Waveform().PlotTrace[i] = v;
    Paint(pic, [](int, int) { return kStale; });

    QImage want = pic.Image().copy();
    for (const Column& col : c.columns) {
        for (int y = std::max(col.repairLo, 0); y <= col.repairHi && y < kH; ++y)
            want.setPixel(col.x, y, BackgroundAt(col.x, y));
        for (int y = std::max(col.traceLo, 0); y <= col.traceHi && y < kH; ++y)
            want.setPixel(col.x, y, Colour());
    }

    plot::ScrollTrace(pic, c.start);

    EXPECT_EQ(FirstDifference(pic.Image(), want), "");
    for (auto [i, v] : c.after) EXPECT_EQ(Waveform().PlotTrace[i], v) << "PlotTrace(" << i << ")";
    for (int i = 404; i <= 410; ++i) EXPECT_EQ(Waveform().PlotTrace[i], 1) << "PlotTrace(" << i << ")";
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollTraceCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ScrollTrace against the routine drawn pixel by pixel ------------------------------------

// The scroll exactly as its design describes it, one pixel per step; pixels outside the picture
// take nothing. The fast routine must leave the same picture and trace.
void ReferenceScroll(QImage& img, std::array<int32_t, plot::kTraceLength>& pt,
                     const plot::PlotBackgroundStore& bg, int start, QRgb colour) {
    if (start > 403) return;
    auto set = [&](int64_t x, int64_t y, QRgb c) {
        if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) img.setPixel(int(x), int(y), c);
    };
    for (int i = std::max(start - 1, 0); i <= 402; ++i) {
        const int64_t a = pt[i], b = pt[i + 1];
        if (b != a) {
            int64_t from = b > a ? a - 1 : a + 1, to = b > a ? b + 1 : b - 1;
            from = std::max<int64_t>(from, 0);
            to = std::max<int64_t>(to, 0);
            const int64_t step = to >= from ? 1 : -1;
            for (int64_t y = from;; y += step) {
                if (y < plot::PlotBackgroundStore::kSize && bg.At(i, int(y)) != plot::kInvalidColor)
                    set(i, y, bg.At(i, int(y)));
                if (y == to) break;
            }
        }
        const int64_t y = b == 0 ? 1 : b;
        set(i, y, colour);
        set(i, y + 1, colour);
        set(i, y - 1, colour);
        if (i <= 401) {
            // Rows beyond the picture take nothing, so the walk can stop one row outside it.
            const int64_t c = pt[i + 2];
            auto clampRow = [&](int64_t r) { return std::clamp<int64_t>(r, -1, img.height()); };
            const int64_t from = clampRow(b), to = clampRow(c);
            const int64_t step = to >= from ? 1 : -1;
            for (int64_t r = from;; r += step) {
                set(i, r, colour);
                if (r == to) break;
            }
        }
        pt[i] = int32_t(y);
    }
}

// The reference suites once for each way the dense blocks are written (the processor's widest
// vectors, each narrower one, the portable vectors, one column at a time): a machine without the
// widest unit runs another path, which must draw exactly the same pixels.
class EverySweepPath : public StripChart, public ::testing::WithParamInterface<plot::SweepPath> {
protected:
    void SetUp() override {
        if (!plot::SweepPathRuns(GetParam())) GTEST_SKIP() << "this processor lacks the vector unit";
        plot::SetSweepPath(GetParam());
        StripChart::SetUp();
    }
    void TearDown() override {
        plot::SetSweepPath(plot::SweepPath::Best);
        StripChart::TearDown();
    }
};

TEST_P(EverySweepPath, RandomTracesMatchThePixelByPixelRoutine) {
    std::mt19937 rng(20261217);
    const std::vector<int32_t> edges = {0, 1, 2, 302, 303, 304, 305, -1, -3, -7, 400, 5000};
    const QSize sizes[] = {{kW, kH}, {kW, kH}, {150, 120}, {kW, 40}};
    for (int trial = 0; trial < 150; ++trial) {
        plot::ResetWaveform();
        const QSize size = sizes[trial % 4];
        forms::PictureBox pic(size.width(), size.height());
        Paint(pic, [&](int, int) { return 0xFF000000u | (rng() & 0xFFFFFFu); });
        plot::SavePlotBackground(pic);
        Paint(pic, [&](int, int) { return 0xFF000000u | (rng() & 0xFFFFFFu); });
        Waveform().TraceColor = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        auto& pt = Waveform().PlotTrace;
        // Mostly a wandering trace like a real signal, with jumps and the edge values mixed in.
        int32_t v = int32_t(rng() % 304) + 1;
        for (auto& e : pt) {
            const unsigned pick = rng() % 10;
            if (pick < 6)
                v = std::clamp<int32_t>(v + int32_t(rng() % 21) - 10, 1, 304);
            else if (pick < 8)
                v = int32_t(rng() % 304) + 1;
            else
                v = edges[rng() % edges.size()];
            e = v;
        }
        const int fixedStarts[] = {1, 403, 404, 0, -2};
        const int start = trial % 3 == 0 ? fixedStarts[(trial / 3) % 5] : int(rng() % 406) - 1;

        QImage want = pic.Image().copy();
        auto wantTrace = pt;
        const auto& c = Waveform().TraceColor;
        ReferenceScroll(want, wantTrace, Waveform().PlotBackground, start, qRgb(c.Red, c.Green, c.Blue));

        plot::ScrollTrace(pic, start);

        ASSERT_EQ(FirstDifference(pic.Image(), want), "") << "trial " << trial << " start " << start;
        ASSERT_EQ(pt, wantTrace) << "trial " << trial;
    }
    plot::ResetWaveform();
}

TEST_P(EverySweepPath, RepeatedScrollsMatchThePixelByPixelRoutine) {
    // A collection's run: start column from 403 down to 1, a new sample into 403 before each,
    // with quiet, noisy and alternating stretches, range switches that change the colour, other
    // drawing into the picture between scrolls, and now and then a scroll of another window's
    // picture.
    std::mt19937 rng(7);
    forms::PictureBox other(kW, kH);
    QImage want = pic.Image().copy(), wantOther = other.Image().copy();
    auto wantTrace = Waveform().PlotTrace;
    Waveform().TraceStartCol = 403;
    int32_t v = 150;
    for (int pass = 0; pass < 900; ++pass) {
        switch ((pass / 60) % 3) {
            case 0:
                v = std::clamp<int32_t>(v + int32_t(rng() % 11) - 5, 1, 304);
                break;
            case 1:
                v = int32_t(rng() % 304) + 1;
                break;
            default:
                v = v == 20 ? 280 : 20;
                break;
        }
        Waveform().PlotTrace[403] = v;
        wantTrace[403] = v;
        if (pass % 37 == 36) std::swap(Waveform().TraceColor.Red, Waveform().TraceColor.Blue);
        if (pass % 53 == 52) {
            for (int k = 0; k < 300; ++k) {
                const int x = int(rng() % kW), y = int(rng() % kH);
                const QRgb c = 0xFF000000u | (rng() & 0xFFFFFFu);
                reinterpret_cast<QRgb*>(pic.Image().scanLine(y))[x] = c;
                want.setPixel(x, y, c);
            }
        }
        const bool elsewhere = pass % 100 == 99;
        forms::PictureBox& target = elsewhere ? other : pic;
        QImage& targetWant = elsewhere ? wantOther : want;
        ReferenceScroll(targetWant, wantTrace, Waveform().PlotBackground, Waveform().TraceStartCol, Colour());
        plot::ScrollTrace(target, Waveform().TraceStartCol);
        if (Waveform().TraceStartCol > 1) --Waveform().TraceStartCol;
        ASSERT_EQ(FirstDifference(target.Image(), targetWant), "") << "pass " << pass;
        ASSERT_EQ(Waveform().PlotTrace, wantTrace) << "pass " << pass;
    }
}

// The windows' grid on an off-white paper: the reference routine takes a saved pure white for
// the colour of a pixel outside the picture and skips it.
QRgb GridPaper(int x, int y) {
    return x % 40 == 0 || y % 30 == 0 ? qRgb(0, 0, 0) : qRgb(250, 250, 250);
}

TEST_P(EverySweepPath, ScrollsAfterANewBackgroundRepairFromIt) {
    // Each background saved in turn over the last one's trace, then noisy scrolls over the full
    // chart: the repairs must come from the background saved last, whose rows are alike in other
    // ways than the one before (a grid has two kinds of row, stripes four, noise none).
    std::mt19937 rng(11);
    const std::vector<std::pair<const char*, std::function<QRgb(int, int)>>> backgrounds = {
        {"grid", GridPaper},
        {"noise", [&](int, int) { return 0xFF000000u | (rng() & 0xFFFFFFu); }},
        {"stripes", [](int, int y) { return qRgb(40 * (y % 4), 90, 200); }},
        {"grid again", GridPaper},
    };
    Waveform().TraceStartCol = 1;
    for (const auto& [name, colour] : backgrounds) {
        Paint(pic, colour);
        plot::SavePlotBackground(pic);
        QImage want = pic.Image().copy();
        auto wantTrace = Waveform().PlotTrace;
        for (int pass = 0; pass < 12; ++pass) {
            const int32_t v = int32_t(rng() % 304) + 1;
            Waveform().PlotTrace[403] = v;
            wantTrace[403] = v;
            ReferenceScroll(want, wantTrace, Waveform().PlotBackground, 1, Colour());
            plot::ScrollTrace(pic, 1);
            ASSERT_EQ(FirstDifference(pic.Image(), want), "") << name << ", pass " << pass;
        }
    }
}

std::string PathName(const ::testing::TestParamInfo<plot::SweepPath>& info) {
    static const char* const names[] = {"Best", "Wide512", "Wide256", "ByColumn"};
    return names[static_cast<int>(info.param)];
}
INSTANTIATE_TEST_SUITE_P(Paths, EverySweepPath,
                         ::testing::Values(plot::SweepPath::Wide512, plot::SweepPath::Wide256,
                                           plot::SweepPath::ByColumn),
                         PathName);

// ---- background ------------------------------------------------------------------------------

// The grid as the windows draw it.
void DrawGridLike(forms::PictureBox& pic) {
    testsupport::DrawChartGrid(pic);
}

TEST_F(StripChart, RestoreBringsBackTheGridAfterScrolling) {
    pic.Cls();
    DrawGridLike(pic);
    plot::SavePlotBackground(pic);
    const QImage grid = pic.Image().copy();

    std::mt19937 rng(3);
    Waveform().TraceStartCol = 1;
    for (int pass = 0; pass < 50; ++pass) {
        Waveform().PlotTrace[403] = int32_t(rng() % 305);
        plot::ScrollTrace(pic, Waveform().TraceStartCol);
    }
    plot::DrawStoredTrace(pic, Waveform().PlotTrace);
    ASSERT_NE(FirstDifference(pic.Image(), grid), "");

    plot::RestorePlotBackground(pic);
    EXPECT_EQ(FirstDifference(pic.Image(), grid), "");
}

TEST_F(StripChart, SaveThenRestoreLeavesThePictureUnchanged) {
    const QImage before = pic.Image().copy();
    plot::RestorePlotBackground(pic);
    EXPECT_EQ(FirstDifference(pic.Image(), before), "");
}

TEST_F(StripChart, ScrollAndRestoreRefreshThePicture) {
    PaintCounter counter;
    pic.installEventFilter(&counter);
    pic.show();
    RunEvents();

    counter.paints = 0;
    RunEvents();
    EXPECT_EQ(counter.paints, 0);

    plot::ScrollTrace(pic, 404);  // draws nothing, still refreshes
    RunEvents();
    EXPECT_GE(counter.paints, 1);

    counter.paints = 0;
    plot::ScrollTrace(pic, 1);
    RunEvents();
    EXPECT_GE(counter.paints, 1);

    counter.paints = 0;
    plot::RestorePlotBackground(pic);
    RunEvents();
    EXPECT_GE(counter.paints, 1);
    pic.hide();
}

// What the screen shows of a shown picture box: the window system's copy, not a fresh paint.
QImage OnScreen(const QWidget& w) {
    return w.screen()
        ->grabWindow(w.winId(), 0, 0, w.width(), w.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

TEST_F(StripChart, TheScreenShowsThePictureAfterScrollsAndDrawingsWithoutARefresh) {
    // A scroll repaints only what it changed; the rest of the screen must still be the picture,
    // including pixels drawn straight into the image by someone who never refreshed it, and the
    // scrolls whose repaint was deferred to the next frame.
    std::mt19937 rng(3);
    pic.show();
    RunEvents();
    Waveform().TraceStartCol = 403;
    int32_t v = 150;
    auto settle = [&] {
        // Longer than a deferred frame, so a held repaint has gone out.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 40) QApplication::processEvents();
        // On a loaded machine the last pass may have slept past the deferred frame's timer:
        // once more for the overdue timer, once more for the repaint it asked for.
        QApplication::processEvents();
        QApplication::processEvents();
    };
    for (const int coalesce : {0, 16}) {
        pic.setRefreshCoalescing(coalesce);
        for (int pass = 0; pass < 240; ++pass) {
            v = pass % 80 < 40 ? std::clamp<int32_t>(v + int32_t(rng() % 11) - 5, 1, 304)
                               : int32_t(rng() % 304) + 1;
            Waveform().PlotTrace[403] = v;
            if (pass % 29 == 28) {
                // Drawn without a Refresh, away from where the trace runs now.
                for (int k = 0; k < 50; ++k)
                    reinterpret_cast<QRgb*>(pic.Image().scanLine(int(rng() % kH)))[rng() % kW] =
                        0xFF000000u | (rng() & 0xFFFFFFu);
            }
            plot::ScrollTrace(pic, Waveform().TraceStartCol);
            if (Waveform().TraceStartCol > 1) --Waveform().TraceStartCol;
            if (pass % 7 == 6) {
                settle();
                ASSERT_EQ(FirstDifference(OnScreen(pic), pic.Image()), "")
                    << "pass " << pass << ", coalescing " << coalesce;
            } else {
                QApplication::processEvents();
            }
        }
    }
    pic.setRefreshCoalescing(0);
    pic.hide();
}

// ---- DrawStoredTrace -------------------------------------------------------------------------

TEST_F(StripChart, StoredTraceIsPureRedPointsWithoutJoins) {
    Waveform().TraceColor = {0, 0, 255};  // a range switch made the live trace blue
    Paint(pic, [](int, int) { return kStale; });
    // The DrawTrace staircase, with the edge rows mixed in.
    std::array<int32_t, plot::kTraceLength> values;
    values.fill(1);
    const int steps[] = {274, 243, 213, 182, 152, 122, 91, 61};
    for (int x = 0; x < 400; ++x) values[x] = steps[x / 50];
    values[10] = 0;    // rows 0 and 1
    values[11] = 1;    // rows 0..2
    values[12] = 304;  // row 303 only
    values[403] = 150;
    values[404] = 9;  // beyond the picture: never drawn

    QImage want = pic.Image().copy();
    for (int x = 0; x < kW; ++x)
        for (int y = values[x] - 1; y <= values[x] + 1; ++y)
            if (y >= 0 && y < kH) want.setPixel(x, y, qRgb(255, 0, 0));

    plot::DrawStoredTrace(pic, values);

    EXPECT_EQ(FirstDifference(pic.Image(), want), "");
}

}  // namespace
