// The light-and-proximity windows' chart: the manual and automatic re-scale of this design,
// "Init Waveform", the interval box's Enter that starts a collection, and Exit during a run.
#include "lightprox_fixture.h"
#include "plot/modwaveform_als.h"

using lptest::LayoutFixture;
using panels::PanelState;

namespace {

// Drives the chart controls through real clicks and key events, then compares the plot state, the
// shared panel state and the text boxes with worked values. A collection runs inside the click
// that starts it, so a test installs a yield hook beforehand and acts from there, stopping the run
// so that the click can return. One-shot flags keep a hook from repeating its action on later
// yields, and the hook is cleared before the locals it captures go out of scope.
class LightProxChart : public LayoutFixture {};

TEST_P(LightProxChart, ManualRescaleSetsTheLeftLabelsOnlyAndDoesNotYield) {
    struct Case {
        const char *max, *min;
        int32_t scaleMax, scaleMin;
        const char *first, *second, *last;
    };
    // The upper limit is stored as the entered maximum plus 1, the lower one as entered. Labels
    // are multiples of a rounded step: 0 to 4095 gives a step of 410, so the tenth label reads
    // 4100, above the entered maximum.
    const Case cases[] = {{"25000", "-25000", 25001, -25000, "-25000", "-20000", "25000"},
                          {"4095", "0", 4096, 0, "0", "410", "4100"}};
    panels::lp::LightProxWindow& w = opened();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        // A marker in the second label set shows whether the manual re-scale writes there; it must
        // survive the click.
        PanelState().ValueLabels2.fill(QStringLiteral("r"));
        w.Chart->txtScale->setText(QString::fromLatin1(c.max));
        w.Chart->txtScaleMin->setText(QString::fromLatin1(c.min));
        const long yields = forms::YieldCount();
        w.Chart->cmdScale->click();
        EXPECT_EQ(forms::YieldCount(), yields);
        const plot::WaveformState& W = plot::Waveform();
        EXPECT_EQ(W.ScaleMax, c.scaleMax);
        EXPECT_EQ(W.ScaleMin, c.scaleMin);
        EXPECT_EQ(W.ScaleSpan, c.scaleMax - c.scaleMin);
        EXPECT_EQ(PanelState().ValueLabels[0], c.first);
        EXPECT_EQ(PanelState().ValueLabels[1], c.second);
        EXPECT_EQ(PanelState().ValueLabels[10], c.last);
        EXPECT_EQ(PanelState().ValueLabels2[5], "r");
    }
}

TEST_P(LightProxChart, AutomaticRescaleFromTheStoredReadings) {
    struct Case {
        const char* name;
        std::vector<int32_t> readings;  // SampleBuf(0..), SampleCount = its size
        const char* scaleBox;           // "" when the scale is left
        int32_t scaleMax;
        bool restarts;
    };
    // More than five readings and a nonzero last one are needed for a new scale and a restart. A
    // peak of 1000 x 1.15 gives 1150 in the box and 1151 as the stored limit.
    const std::vector<Case> cases = {
        {"peak 1000", {5, 10, 1000, 200, 300, 400, 500}, " 1150", 1151, true},
        {"five readings", {5, 10, 1000, 200, 300}, "", 0, false},
        {"last reading 0", {5, 10, 1000, 200, 300, 400, 0}, "", 0, false},
        // The unfilled slot of the next reading (1) is the peak of negative readings.
        {"all negative", {-5, -10, -20, -30, -40, -50, -60}, " 1", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panels::lp::LightProxWindow& w = opened();
        // An operation of its own, so that the restarted run selects none and keeps the scale.
        w.OptMeasure[6]->click();
        w.Chart->txtScale->setText(QStringLiteral("kept"));
        panels::PanelStateRec& P = PanelState();
        // Slots beyond the readings hold 1, which the all-negative case relies on: 1 x 1.15 is cut
        // to 1, so the stored limit becomes 2.
        P.SampleBuf.fill(1);
        for (size_t i = 0; i < c.readings.size(); ++i) P.SampleBuf[i] = c.readings[i];
        P.SampleCount = int32_t(c.readings.size());
        plot::WaveformState& W = plot::Waveform();
        W.PlotTrace.fill(77);
        // The restart is a collection: stop it once it has begun.
        bool ran = false;
        long yieldsAtStop = -1;
        forms::SetYieldHook([&] {
            if (yieldsAtStop < 0 && !lnk::Shared().CollectRunning && P.UnitLabel == "Scaled" &&
                w.Chart->txtScaleMin->text() == "0")
                yieldsAtStop = forms::YieldCount();
            // Waiting for KeepConnected as well puts the stop after the run has taken hold of the
            // link, not in the middle of its start.
            if (lnk::Shared().CollectRunning && lnk::Shared().KeepConnected && !ran) {
                ran = true;
                w.cmdStopData->click();
            }
        });
        w.Chart->cmdAutoScale->click();
        forms::SetYieldHook(nullptr);
        EXPECT_EQ(ran, c.restarts);
        // The unit label depends on the number of readings alone: seven readings ending in 0 still
        // give "Scaled", although the scale is kept and nothing restarts.
        EXPECT_EQ(P.UnitLabel == "Scaled", c.readings.size() > 5);
        if (!c.restarts) {
            EXPECT_EQ(w.Chart->txtScale->text(), "kept");
        } else {
            EXPECT_EQ(w.Chart->txtScale->text(), c.scaleBox);
            EXPECT_EQ(W.ScaleMax, c.scaleMax);
            EXPECT_EQ(W.ScaleMin, 0);
            EXPECT_EQ(w.Chart->txtScaleMin->text(), "0");
            // Unlike the manual re-scale, the automatic one fills both label sets alike.
            EXPECT_EQ(P.ValueLabels2, P.ValueLabels);
        }
        EXPECT_TRUE(w.Chart->ShpInd3->isHidden());
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_P(LightProxChart, AutomaticRescaleStopsARunWithAHundredYieldsAndKeepsTheTrace) {
    panels::lp::LightProxWindow& w = opened();
    bool rescaled = false, stopped = false;
    long clearedAt = -1, restartedAt = -1;
    int32_t traceDuringStop = 0;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        const lnk::SharedState& S = lnk::Shared();
        if (!rescaled && S.CollectRunning && PanelState().SampleCount >= 12) {
            // Set before the click because the click itself yields and so enters this hook again;
            // otherwise the re-scale would be started from within itself.
            rescaled = true;
            // A marker in the trace, read back halfway through the hundred yields to show that the
            // pause has not cleared it.
            plot::Waveform().PlotTrace[100] = 55;
            w.Chart->cmdAutoScale->click();
            return;
        }
        // The first yield with CollectRunning cleared starts the count; the first one with it set
        // again ends it.
        if (rescaled && clearedAt < 0 && !S.CollectRunning) clearedAt = forms::YieldCount();
        if (clearedAt >= 0 && forms::YieldCount() == clearedAt + 50)
            traceDuringStop = plot::Waveform().PlotTrace[100];
        if (rescaled && restartedAt < 0 && S.CollectRunning && clearedAt >= 0)
            restartedAt = forms::YieldCount();
        if (restartedAt >= 0 && !stopped && PanelState().SampleCount >= 2) {
            stopped = true;
            w.cmdStopData->click();
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(stopped);
    EXPECT_GE(restartedAt - clearedAt, 100);
    // The re-scale leaves the trace to the new run's start.
    EXPECT_EQ(traceDuringStop, 55);
    EXPECT_EQ(w.Chart->txtScale->text(), " 575");  // the peak reading 500 x 1.15
    EXPECT_EQ(plot::Waveform().ScaleMax, 576);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_P(LightProxChart, InitWaveformDrawsTheGridIntoTheBackground) {
    panels::lp::LightProxWindow& w = opened();
    forms::PictureBox& pic = *w.Picture1;
    pic.Image().fill(Qt::white);
    // A white background is saved first, so black found after the restore can only come from a
    // grid drawn into the saved copy, not just onto the visible picture.
    plot::SavePlotBackground(pic);
    w.Chart->cmdWaveformINit_Click();
    plot::RestorePlotBackground(pic);
    EXPECT_EQ(pic.Image().pixelColor(40, 150), QColor(Qt::black));
    EXPECT_EQ(pic.Image().pixelColor(41, 151), QColor(Qt::white));
}

TEST_P(LightProxChart, EnterInTheIntervalBoxRelabelsAndStartsACollection) {
    panels::lp::LightProxWindow& w = opened();
    bool ran = false;
    forms::SetYieldHook([&] {
        if (!ran && lnk::Shared().CollectRunning && lnk::Shared().KeepConnected) {
            ran = true;
            w.cmdStopData->click();
        }
    });
    typeAndEnter(w.Chart->txtInterval, QStringLiteral("8"));
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(ran);
    const panels::PanelStateRec& P = PanelState();
    EXPECT_EQ(P.SampleIntervalMs, 8);
    EXPECT_EQ(P.TimeLabels[0], "0.00");
    // Labels are 40 intervals apart: 40 x 8 ms = 320 ms, shown as .32 without a leading zero, and
    // the tenth is 3.20.
    EXPECT_EQ(P.TimeLabels[1], ".32");
    EXPECT_EQ(P.TimeLabels[10], "3.20");
}

TEST_P(LightProxChart, ExitDuringACollectionEndsTheRunThenTheProgram) {
    panels::lp::LightProxWindow& w = opened();
    bool exited = false;
    forms::SetYieldHook([&] {
        if (!exited && !forms::TransferInFlight() && PanelState().SampleCount >= 3) {
            exited = true;
            // Exit is called while the collection is still on the call stack, so the checks below
            // wait until the outer click has returned.
            w.Command4_Click();
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(exited);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.TmrSample->Enabled());
}

// TEST_P bodies run only once their suite is instantiated with parameters, so a new test in this
// class needs no registration of its own.
LUXBENCH_LP_LAYOUTS(LightProxChart);
}  // namespace
