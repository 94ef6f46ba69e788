// The chart every sensor window shares: grid, value and time labels, manual and automatic
// re-scale, the interval box and the test staircase.
#include "panels/common/chart.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <cctype>
#include <string>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "plot/modwaveform_als.h"
#include "support/sim_fixture.h"

namespace {

// Drives one chart panel through its own widgets and checks what lands in the shared panel state,
// the waveform scale and the picture pixels. The fixture plays the host window: it supplies a
// collect and a stop button, and a callback that counts in collects how often the chart asks for a
// new collection. Tests type into the boxes, click or send key and focus events, then compare
// labels, scale and trace with worked numbers. The parameterised tests at the end reuse the
// fixture to measure label positions and drawn ink.
class ChartTest : public ::testing::Test {
protected:
    // Panel and link state are shared between tests, so the panel state is reset before each one.
    // The plot background is saved last, which gives the clear-graph test a picture to return to.
    void SetUp() override {
        platform::SetClock(&clock);
        panels::ResetSharedState();
        lnk::InitColors();
        chart.setHost({[this] { ++collects; }, &collect, &stop});
        plot::SavePlotBackground(*chart.Picture1);
    }
    // The clock is a member of the fixture, so the platform must let go of its pointer before the
    // fixture is destroyed.
    void TearDown() override { platform::SetClock(nullptr); }

    static void enter(QLineEdit* box) {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(box, &e);
    }

    platform::FakeClock clock;
    panels::ChartPanel chart;
    QPushButton collect, stop;
    int collects = 0;
};

TEST_F(ChartTest, GridLinesEveryTenthCountedFromTheBottom) {
    panels::DrawGrid(*chart.Picture1);
    const QImage& img = chart.Picture1->Image();
    auto black = [&](int x, int y) { return img.pixel(x, y) == qRgb(0, 0, 0); };
    // The sample rows 0 and 150 lie on no horizontal line, so black there can only come from the
    // vertical line; row 303 is the bottom grid line itself.
    for (int x = 40; x <= 400; x += 40) EXPECT_TRUE(black(x, 0) && black(x, 150) && black(x, 303)) << x;
    for (int y = 303; y >= 3; y -= 30) EXPECT_TRUE(black(1, y) && black(203, y) && black(403, y)) << y;
    EXPECT_FALSE(black(0, 100));  // no line along the left edge
    EXPECT_FALSE(black(100, 0));  // nor along the top
    // One pixel right of the line at x = 40 and one above the line at y = 303, so this holds only
    // while lines are one pixel wide.
    EXPECT_FALSE(black(41, 302));
}

TEST_F(ChartTest, ManualRescaleLabelsFromScaleMinInTenSteps) {
    auto& P = panels::PanelState();
    chart.txtScale->setText("4095");
    chart.txtScaleMin->setText("0");
    chart.cmdScale->click();
    // The scale maximum is the typed value plus one: 4095 gives 4096.
    EXPECT_EQ(plot::Waveform().ScaleMax, 4096);
    EXPECT_EQ(plot::Waveform().ScaleSpan, 4096);
    EXPECT_EQ(P.ValueLabels[0], "0");
    // The step is rounded before it is multiplied: 4096 / 10 = 409.6 becomes 410, so the tenth
    // label reads 4100 and not 4096.
    EXPECT_EQ(P.ValueLabels[1], "410");
    EXPECT_EQ(P.ValueLabels[10], "4100");
    EXPECT_EQ(P.ValueLabels2, P.ValueLabels);

    // In lux mode the right axis keeps its labels.
    P.LuxMode = true;
    chart.txtScale->setText("999");
    chart.txtScaleMin->setText("-100");
    chart.cmdScale->click();
    EXPECT_EQ(P.ValueLabels[0], "-100");
    // The span is 1000 + 100 = 1100 and the step 110, so label 10 is -100 + 10 * 110 = 1000.
    EXPECT_EQ(P.ValueLabels[10], "1000");
    EXPECT_EQ(P.ValueLabels2[10], "4100");

    // A minimum above the maximum gives descending labels.
    P.LuxMode = false;
    chart.txtScale->setText("99");
    chart.txtScaleMin->setText("300");
    chart.cmdScale->click();
    // The maximum is 99 + 1 = 100, so the span is 100 - 300 = -200, the step -20 and the last
    // label 300 - 200 = 100.
    EXPECT_EQ(plot::Waveform().ScaleSpan, -200);
    EXPECT_EQ(P.ValueLabels[10], "100");
    EXPECT_EQ(collects, 0);
}

TEST_F(ChartTest, AutomaticRescaleFromThePeakRestartsTheCollection) {
    auto& P = panels::PanelState();
    // Five samples or fewer: the indicator only.
    P.SampleCount = 5;
    chart.cmdAutoScale->click();
    EXPECT_TRUE(chart.ShpInd3->isHidden());
    EXPECT_EQ(collects, 0);
    EXPECT_EQ(P.UnitLabel, "");

    // The last sample 0: the units say "Scaled", nothing else changes.
    P.SampleCount = 20;
    chart.txtScale->setText("4095");
    chart.cmdAutoScale->click();
    EXPECT_EQ(P.UnitLabel, "Scaled");
    EXPECT_EQ(chart.txtScale->text(), "4095");
    EXPECT_EQ(collects, 0);

    // Index 20 is filled as well, so the last sample is no longer 0, and the peak sits in the
    // middle to show that the whole buffer is searched.
    for (int i = 0; i <= 20; ++i) P.SampleBuf[i] = 100 + i;
    P.SampleBuf[12] = 4095;
    lnk::Shared().CollectRunning = true;
    chart.cmdAutoScale->click();
    // The numbers fit the peak plus 15 percent, cut to a whole number: 4095 * 1.15 = 4709.25. The
    // leading space is part of the expected text. The maximum is again one more, 4710, which makes
    // the label step 471.
    EXPECT_EQ(chart.txtScale->text(), " 4709");
    EXPECT_EQ(plot::Waveform().ScaleMax, 4710);
    EXPECT_EQ(P.ValueLabels[1], "471");
    EXPECT_EQ(P.ValueLabels[10], "4710");
    EXPECT_EQ(P.ValueLabels2[10], "4710");
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_EQ(collects, 1);
    EXPECT_EQ(plot::Waveform().PlotTrace[403], 1);
    EXPECT_TRUE(chart.ShpInd3->isHidden());

    // Signed proximity readings start at -100.
    P.ProxMode = true;
    P.ProxScheme = 1;
    chart.cmdAutoScale->click();
    EXPECT_EQ(plot::Waveform().ScaleMin, -100);
    // The peak is unchanged, so the maximum stays 4710 and the span grows to 4710 + 100 = 4810.
    EXPECT_EQ(plot::Waveform().ScaleSpan, 4810);
    EXPECT_EQ(chart.txtScaleMin->text(), "-100");
    EXPECT_EQ(P.ValueLabels[0], "-100");
    EXPECT_EQ(P.ValueLabels2[0], "-100");
}

TEST_F(ChartTest, IntervalRelabelsTheTimeAxis) {
    auto& P = panels::PanelState();
    P.SampleIntervalMs = 3;
    chart.txtInterval->setText("8");
    lnk::Shared().CollectRunning = true;
    enter(chart.txtInterval);
    EXPECT_EQ(P.SampleIntervalMs, 8);
    EXPECT_EQ(P.TimeLabels[0], "0.00");
    // A grid column is 40 samples wide: 40 * 8 ms = 0.32 s, and ten columns make 3.20 s. Values
    // below one second have no leading zero, but zero itself is written 0.00.
    EXPECT_EQ(P.TimeLabels[1], ".32");
    EXPECT_EQ(P.TimeLabels[10], "3.20");
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_EQ(collects, 1);

    // Leaving the box relabels without a new collection and keeps SampleIntervalMs.
    chart.txtInterval->setText("100");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(chart.txtInterval, &out);
    EXPECT_EQ(P.TimeLabels[10], "40.00");
    EXPECT_EQ(P.SampleIntervalMs, 8);
    EXPECT_EQ(collects, 1);
}

TEST_F(ChartTest, DrawTraceIsAStaircaseOfEightSteps) {
    chart.cmdDrawTrace->click();
    // Each step is 50 entries wide, and the values match tenths of 304, rounded: 273.6, 243.2, 152
    // and 60.8 for steps 0, 1, 4 and 7. Entry 400 is the first one past the eighth step.
    const auto& t = plot::Waveform().PlotTrace;
    EXPECT_EQ(t[0], 274);
    EXPECT_EQ(t[49], 274);
    EXPECT_EQ(t[50], 243);
    EXPECT_EQ(t[200], 152);
    EXPECT_EQ(t[399], 61);
    EXPECT_EQ(t[400], 1);
}

TEST_F(ChartTest, ClearGraphStopsAndRestoresTheBackground) {
    lnk::Shared().CollectRunning = true;
    // A red mark stands in for a drawn trace; it must be white again once the saved background is
    // back.
    chart.Picture1->Image().setPixel(10, 10, qRgb(255, 0, 0));
    chart.cmdRestoreScreen->click();
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_TRUE(collect.isEnabled());
    EXPECT_TRUE(stop.isHidden());
    EXPECT_EQ(chart.Picture1->Image().pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_GE(clock.nowMs(), 100u);
}

}  // namespace

namespace {

// Every time label and the right-hand unit lie whole inside the label picture, and no time
// label runs into the next, at any interval and with the longest unit the operations use.
struct LabelCase {
    int intervalMs;
    const char* unit;
};

class ChartLabels : public ChartTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ChartLabels, EveryLabelShowsWholeAndApart) {
    auto& P = panels::PanelState();
    P.UnitLabel = P.UnitLabel2 = QString::fromLatin1(GetParam().unit);
    chart.txtInterval->setText(QString::number(GetParam().intervalMs));
    // Losing focus relabels the axis without starting a collection, so only the labels change
    // here.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(chart.txtInterval, &out);  // relabels the time axis and draws

    const QFont font = chart.Picture2->font();
    // Placement is computed again from the same font and texts, so the measurements below follow
    // the panel's own layout rule. At 100000 ms the last label stands for 400 * 100 s = 40000 s,
    // the widest case.
    const panels::GridLabelPlacement g = panels::PlaceGridLabels(
        font, P.TimeLabels, P.UnitLabel2, panels::kLabelPictureWidth, panels::kPlotWidth);
    const QFontMetrics fm(g.timeFont);
    for (int k = 0; k <= 10; ++k) {
        const int right = g.timeX[k] + fm.horizontalAdvance(P.TimeLabels[k]);
        EXPECT_LE(right, panels::kLabelPictureWidth) << P.TimeLabels[k].toStdString();
        if (k > 0) {
            // Labels run from right to left as k grows, so label k must end before label k - 1
            // begins.
            EXPECT_LT(right, g.timeX[k - 1]) << P.TimeLabels[k].toStdString() << " runs into the next";
        }
    }
    const int unitRight = g.unit2X + QFontMetrics(font).horizontalAdvance(P.UnitLabel2);
    EXPECT_LT(unitRight, panels::kLabelPictureWidth);

    // And the unit's ink on the picture ends before the edge: nothing of it is cut.
    const QImage& img = chart.Picture2->Image();
    // Stays -1 if no dark pixel is found, so the check for a value above 0 also proves that
    // something was drawn.
    int inkRight = -1;
    for (int y = 340; y < std::min(img.height(), 340 + QFontMetrics(font).height()); ++y)
        for (int x = panels::kLabelPictureWidth / 2; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) inkRight = std::max(inkRight, x);
    EXPECT_GT(inkRight, 0);
    // The last pixel column must stay free of ink, because a unit cut off at the edge would
    // normally reach it.
    EXPECT_LT(inkRight, img.width() - 1);
}

INSTANTIATE_TEST_SUITE_P(IntervalsAndUnits, ChartLabels,
                         ::testing::Values(LabelCase{10, "AD Cnt"}, LabelCase{10, "Prox-IR Cnt"},
                                           LabelCase{1000, "Calc Lux"}, LabelCase{10000, "Prox-IR Cnt"},
                                           LabelCase{100000, "IR Cnt"}),
                         [](const ::testing::TestParamInfo<LabelCase>& info) {
                             std::string unit = info.param.unit;
                             // GoogleTest allows only letters, digits and underscores in test
                             // names, so "Prox-IR Cnt" at 10 ms becomes Every10msProxIRCnt. The
                             // unit keeps the two 10 ms cases apart.
                             std::erase_if(
                                 unit, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return "Every" + std::to_string(info.param.intervalMs) + "ms" + unit;
                         });

}  // namespace
