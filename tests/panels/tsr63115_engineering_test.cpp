// The TSR63115 window's engineering steps in a collection as a user reaches them once the hidden
// controls are set: the stability check on scripted Prox-IR pairs, the adjusted operation with
// its boxes and lamps, the automatic range switching with its flush and rewrite, the hidden
// operations and proximity scheme 1 with its scales and plot rows.
#include <algorithm>

#include "lightprox_fixture.h"
#include "panels/common/indicators.h"
#include "platform/clock/clock.h"
#include "plot/modwaveform_als.h"

using lptest::kLightGreen;
using lptest::kLightRed;
using lptest::LightProxFixture;
using panels::PanelState;
using Step = sim::Tsr63115::ProxIrStep;

namespace {

class Tsr63115Engineering : public LightProxFixture {
protected:
    // Presses Collect and, at the first yield outside a transfer where stopWhen() holds, Stop.
    void run(frmTSR63115& w, std::function<bool()> stopWhen, std::function<void()> onYield = {}) {
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || stopped) return;
            if (onYield) onYield();
            if (stopWhen() && lnk::Shared().CollectRunning) {
                stopped = true;
                w.cmdStopData->click();
            }
        });
        w.cmdCollectData->click();
        forms::SetYieldHook(nullptr);
    }
    void script(std::vector<Step> steps) {
        chip->setPairScript(sim::Tsr63115::pairSteps(steps, chip->reg(1)));
    }
    // The pairs measured by the end of the first pass (the first yield with a sample counted).
    int pairsOfFirstPass(frmTSR63115& w) {
        int pairs = -1;
        run(
            w, [] { return PanelState().SampleCount >= 2; },
            [&] {
                if (pairs < 0 && PanelState().SampleCount == 1) pairs = chip->pairsMeasured();
            });
        return pairs;
    }
};

TEST_F(Tsr63115Engineering, StabilityRepeatsThePairUntilTwoDifferencesAgree) {
    struct Case {
        std::vector<Step> steps;
        int pairs;       // measured in the first pass
        int32_t stored;  // its reading
    };
    const Case cases[] = {
        {{{1000, 50}, {900, 50}}, 2, 900},
        {{{1000, 50}, {1200, 50}}, 2, 1200},  // a larger second magnitude always agrees
        {{{1000, 50}, {800, 50}, {1000, 50}, {950, 50}}, 4, 950},
        {{{0, 50}, {500, 50}, {500, 50}, {500, 50}}, 4, 500},  // a 0 never agrees
    };
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(4, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "second " << c.steps[1].difference);
        w.ChStab->setValue(1);
        script(c.steps);
        EXPECT_EQ(pairsOfFirstPass(w), c.pairs);
        EXPECT_EQ(PanelState().SampleBuf[0], c.stored);
        EXPECT_EQ(w.ShpInd[2]->fillColorIndex(), kLightGreen);
        EXPECT_FALSE(w.ShpInd[2]->isHidden());
        w.ChStab->setValue(0);
        EXPECT_TRUE(w.ShpInd[2]->isHidden());
    }
}

TEST_F(Tsr63115Engineering, StopEndsAStabilityWaitThatNeverAgrees) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(4, true);
    w.ChStab->setValue(1);
    w.txtStabDif->setText("15");
    // Both counts beyond 12 bits: every pair is "NA", which counts as 0.
    script({{100, 5000}});
    run(w, [&] { return chip->pairsMeasured() >= 9; });
    EXPECT_GE(chip->pairsMeasured(), 9);
    EXPECT_EQ(PanelState().SampleBuf[0], 1) << "the pass the stop cut short stores nothing";
    EXPECT_EQ(w.ShpInd[2]->fillColorIndex(), kLightRed);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(w.cmdStopData->isVisible());
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
}

TEST_F(Tsr63115Engineering, TheAdjustedOperationCorrectsWeightsAndLightsItsLamps) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(9, true);
    w.txtProxDelta->setText("60");  // the steps read the box as typed
    // Five pairs at 1000 (IR 50: the formula takes 10 off), then 1510.
    script({{1010, 50}, {1010, 50}, {1010, 50}, {1010, 50}, {1010, 50}, {1510, 50}});
    std::vector<QString> shown;
    QString gross, maxChange, raw;
    run(
        w, [] { return PanelState().SampleCount >= 6; },
        [&] {
            const int c = PanelState().SampleCount;
            if (int(shown.size()) == c && c < 6) shown.push_back(w.txtProxADJ->text());
            if (c == 6 && gross.isEmpty()) {
                gross = w.txtPROXGross[0]->text();
                maxChange = w.txtMaxChange->text();
                raw = w.txtADCRaw->text();
            }
        });
    const panels::PanelStateRec& P = PanelState();
    // Passes 1 to 4 show the corrected value and store nothing.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(P.SampleBuf[k], 1) << k;
    EXPECT_EQ(shown[1], "1000.");
    // Pass 5 is the first accepted value, pass 6 weighted with W = 4: (1500 + 4 x 1000) / 5.
    EXPECT_EQ(P.SampleBuf[4], 1000);
    EXPECT_EQ(P.SampleBuf[5], 1100);
    EXPECT_EQ(gross, "1100");
    EXPECT_FALSE(w.txtPROXGross[0]->isHidden());
    EXPECT_EQ(maxChange, "600.");
    EXPECT_EQ(w.ShpInd[13]->fillColorIndex(), kLightGreen);  // the formula correction
    EXPECT_EQ(w.ShpInd[19]->fillColorIndex(), panels::ColorOff());
    EXPECT_EQ(w.ShpInd[6]->fillColorIndex(), kLightGreen);
    EXPECT_EQ(w.ShpInd[7]->fillColorIndex(), kLightGreen);
    // 1100 is below the "On" level 1800: its lamp blinks, the others are off.
    EXPECT_NE(w.ShpInd[16]->fillColorIndex(), panels::ColorOff());
    EXPECT_EQ(w.ShpInd[17]->fillColorIndex(), panels::ColorOff());
    EXPECT_EQ(w.ShpInd[18]->fillColorIndex(), panels::ColorOff());
    EXPECT_EQ(raw, " 1100");
}

TEST_F(Tsr63115Engineering, TheAdjustedOperationUsesTheFixedCorrectionFromTheIrThreshold) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(9, true);
    script({{1000, 100}});
    run(w, [] { return PanelState().SampleCount >= 1; });
    EXPECT_EQ(w.txtProxADJ->text(), "950.");
    EXPECT_EQ(w.ShpInd[19]->fillColorIndex(), kLightGreen);
    EXPECT_EQ(w.ShpInd[13]->fillColorIndex(), panels::ColorOff());
}

// 16 bits, trips ".90" and ".20", automatic gain.
class Tsr63115AutoRange : public Tsr63115Engineering {
protected:
    frmTSR63115& prepared(int gain) {
        frmTSR63115& w = opened();
        w.OptITime.setValue(0, true);
        w.OptGain.setValue(gain, true);
        w.OptMeasure.setValue(5, true);
        w.OptGainMode.setValue(1, true);
        clearTrace();
        return w;
    }
};

class Tsr63115AutoRangeBright : public Tsr63115AutoRange {
protected:
    // 990 of 1000 lux: the count 64880 is over 0.9 x 65535, the lux value 990 under 0.2 x 65535.
    sim::Light light() const override { return {990, 10, 0.2, 0}; }
};

TEST_F(Tsr63115AutoRangeBright, TheSixthCountOverTheTripSwitchesAndRewritesRegisterZeroAfterTheFlush) {
    frmTSR63115& w = prepared(0);
    EXPECT_TRUE(PanelState().AutoGain);
    EXPECT_FALSE(w.Frame14->isHidden());
    int samplesAtSwitch = -1;
    run(
        w, [&] { return samplesAtSwitch > 0; },
        [&] {
            if (samplesAtSwitch < 0 && !w.lblRange->isHidden()) samplesAtSwitch = PanelState().SampleCount;
        });
    EXPECT_EQ(samplesAtSwitch, 6);
    EXPECT_TRUE(w.lblRange->text().startsWith("Over Range Detected... Sensitivity set to :"));
    EXPECT_TRUE(w.OptGain.Value(1));
    EXPECT_EQ(PanelState().GainIndex, 1);
    // The switch: R0 and R1 from their boxes, three pairs ending powered down, then R0 again.
    const std::vector<std::string> r = writes();
    const auto control = std::find(r.begin(), r.end(), "OUT 2 00 89 01 71");
    ASSERT_NE(control, r.end());
    const std::vector<std::string> flush = {"OUT 2 00 89 00 A0", "OUT 2 00 89 01 71", "OUT 2 00 89 00 60",
                                            "OUT 2 00 89 00 40", "OUT 2 00 89 00 00", "OUT 2 00 89 00 60",
                                            "OUT 2 00 89 00 40", "OUT 2 00 89 00 00", "OUT 2 00 89 00 60",
                                            "OUT 2 00 89 00 40", "OUT 2 00 89 00 00", "OUT 2 00 89 00 A0"};
    EXPECT_NE(std::search(r.begin(), r.end(), flush.begin(), flush.end()), r.end());
    EXPECT_EQ(chip->reg(0), 0xA0);
}

class Tsr63115AutoRangeTop : public Tsr63115AutoRange {
protected:
    // 63000 of 64000 lux at the last range.
    sim::Light light() const override { return {63000, 10, 0.2, 0}; }
};

TEST_F(Tsr63115AutoRangeTop, AtTheLastRangeTheSwitchRepeatsAndSwapsTheTraceColour) {
    frmTSR63115& w = prepared(3);
    script({{500, 50}});  // counts the flush's pairs
    const plot::Rgb before = plot::Waveform().TraceColor;
    run(w, [&] { return !w.lblRange->isHidden(); });
    EXPECT_TRUE(w.lblRange->text().startsWith("Over Range Detected"));
    EXPECT_EQ(PanelState().GainIndex, 3);
    EXPECT_EQ(chip->pairsMeasured(), 3);
    const plot::Rgb after = plot::Waveform().TraceColor;
    EXPECT_EQ(after.Red, before.Red == 255 ? 0 : 255);
    EXPECT_EQ(after.Blue, before.Red == 255 ? 255 : 0);
}

TEST_F(Tsr63115Engineering, HiddenOperationsSetTheirCodesFlagsAndFrames) {
    frmTSR63115& w = opened();
    struct Case {
        int element;
        bool proxAdj;
        const char* frame3;
        const char* label16;
    };
    const Case cases[] = {{8, false, "Prox-IR Continuous", "Prox-IR"},
                          {9, true, "Prox-IR ADJ Continuous", "Prox-IR-ADJ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        clearTrace();
        w.OptMeasure.setValue(c.element, true);
        const panels::PanelStateRec& P = PanelState();
        EXPECT_EQ(P.RegShadow[0], 0x60);
        EXPECT_EQ(chip->reg(0), 0x60);
        EXPECT_FALSE(P.OnceMode);
        EXPECT_TRUE(P.ProxIrMode);
        EXPECT_EQ(P.ProxAdjMode, c.proxAdj);
        EXPECT_EQ(w.Frame3->title(), c.frame3);
        EXPECT_EQ(w.Label16->text(), c.label16);
        EXPECT_EQ(P.UnitLabel, "Prox-IR");
        EXPECT_EQ(w.fraPROXADJ->isHidden(), !c.proxAdj);
        EXPECT_EQ(w.Frame12->isHidden(), !c.proxAdj);
        EXPECT_EQ(w.Label9_0->text(), "Delay Between Samples");
    }
    // Any other operation clears the adjusted mode.
    w.OptMeasure.setValue(4, true);
    EXPECT_FALSE(PanelState().ProxAdjMode);
    EXPECT_TRUE(w.fraPROXADJ->isHidden());
}

TEST_F(Tsr63115Engineering, ContinuousProxIrSkipsTheFirstWaitAndWaitsTheHiddenIntervalAfter) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(8, true);
    w.Chart->txtInterval->setText("500");
    script({{500, 50}});
    std::vector<uint32_t> pairStarts;
    const uint32_t start = platform::timeGetTime();
    run(
        w, [] { return PanelState().SampleCount >= 3; },
        [&] {
            if (int(pairStarts.size()) < chip->pairsMeasured())
                pairStarts.push_back(platform::timeGetTime() - start);
        });
    ASSERT_GE(pairStarts.size(), 3u);
    EXPECT_TRUE(w.Chart->txtInterval->isHidden());
    EXPECT_LT(pairStarts[0], 100u);
    EXPECT_GE(pairStarts[1] - pairStarts[0], 490u);
    EXPECT_GE(pairStarts[2] - pairStarts[1], 490u);
}

TEST_F(Tsr63115Engineering, SchemeOneKeepsBitZeroAndASymmetricScale) {
    frmTSR63115& w = opened();
    w.OptIRMode.setValue(1, true);
    const plot::WaveformState& W = plot::Waveform();
    EXPECT_EQ(PanelState().ProxScheme, 1);
    EXPECT_EQ(chip->reg(0) & 0x01, 0x01);
    EXPECT_EQ(w.Chart->txtScaleMin->text(), "-25000");
    EXPECT_EQ(W.ScaleMin, -25000);

    w.OptMeasure.setValue(7, true);
    EXPECT_EQ(chip->reg(0), 0xE1);
    EXPECT_EQ(w.Chart->txtScale->text(), "4095");
    EXPECT_EQ(w.Chart->txtScaleMin->text(), "-4095");
    EXPECT_EQ(W.ScaleMin, -4095);
    // A light operation is never signed: bit 0 goes.
    w.OptMeasure.setValue(5, true);
    EXPECT_EQ(chip->reg(0), 0xA0);
    EXPECT_EQ(w.Chart->txtScaleMin->text(), "0000");
    // The pair's proximity one-shot carries the scheme.
    w.OptMeasure.setValue(4, true);
    EXPECT_EQ(chip->reg(0), 0x61);
    clearTrace();
    w.cmdProx_IR_Click();
    EXPECT_EQ(writes().front(), "OUT 2 00 89 00 61");
}

TEST_F(Tsr63115Engineering, SchemeOneReadingsPlotFromTheMiddleRowAndRescaleSymmetrically) {
    frmTSR63115& w = opened();
    w.OptIRMode.setValue(1, true);
    w.OptMeasure.setValue(7, true);
    run(w, [] { return PanelState().SampleCount >= 3; });
    const int32_t reading = PanelState().CurrentReading;
    ASSERT_GT(reading, 0);
    // A scale whose top is the reading: ScaleMax = reading, ScaleMin = -reading, the span twice
    // the reading, so the reading sits at row 0, clamped to 1.
    w.Chart->txtScale->setText(QString::number(reading - 1));
    w.Chart->txtScaleMin->setText(QString::number(-reading));
    w.Chart->cmdScale_Click();
    run(w, [] { return PanelState().SampleCount >= 3; });
    EXPECT_EQ(plot::Waveform().PlotTrace[plot::kNewestColumn], 1);
    // Four times the reading: a quarter of the plot above the middle.
    w.Chart->txtScale->setText(QString::number(2 * reading - 1));
    w.Chart->txtScaleMin->setText(QString::number(-2 * reading));
    w.Chart->cmdScale_Click();
    run(w, [] { return PanelState().SampleCount >= 3; });
    EXPECT_EQ(plot::Waveform().PlotTrace[plot::kNewestColumn], 76);

    // The automatic re-scale (after more than five readings) mirrors its new maximum below zero;
    // it restarts the run, which Stop ends.
    run(w, [] { return PanelState().SampleCount >= 7; });
    bool stopped = false;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight() || stopped || !lnk::Shared().CollectRunning) return;
        stopped = true;
        w.cmdStopData->click();
    });
    w.Chart->cmdAutoScale_Click();
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(stopped);
    const int32_t top = plot::Waveform().ScaleMax - 1;
    EXPECT_EQ(w.Chart->txtScaleMin->text(), QString::number(-top));
    EXPECT_EQ(plot::Waveform().ScaleMin, -top);
}

}  // namespace

namespace {

TEST_F(Tsr63115Engineering, GainAndIrDriverModesTakeTurnsAndWriteNothing) {
    frmTSR63115& w = opened();
    const panels::PanelStateRec& P = PanelState();
    w.OptIRDRMode.setValue(1, true);
    EXPECT_TRUE(P.AutoIrdr);
    EXPECT_FALSE(P.AutoGain);
    EXPECT_FALSE(w.Frame14->isHidden());
    w.OptGainMode.setValue(1, true);
    EXPECT_TRUE(P.AutoGain);
    EXPECT_FALSE(P.AutoIrdr);
    EXPECT_TRUE(w.OptIRDRMode.Value(0));
    EXPECT_FALSE(w.Frame14->isHidden());
    w.OptGainMode.setValue(0, true);
    EXPECT_FALSE(P.AutoGain);
    EXPECT_TRUE(w.Frame14->isHidden());
    EXPECT_TRUE(requests().empty());
}

TEST_F(Tsr63115Engineering, TheGraphOptionReadsTwoBytesInInternalTimingAndFourInExternal) {
    frmTSR63115& w = opened();
    struct Case {
        int timing;
        int readCount;
    };
    for (const Case c : {Case{1, 4}, Case{0, 2}}) {
        w.OptExtTime.setValue(c.timing, true);
        w.OptGraph.setValue(0, false);
        w.OptGraph.setValue(0, true);
        EXPECT_EQ(lnk::Shared().ReadCount, c.readCount) << c.timing;
    }
}

// The proximity count of the pair, 3800 of 4095, is over 0.9 of the full scale.
TEST_F(Tsr63115Engineering, AutomaticIrDriverTestsTheProximityCountOfThePair) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(4, true);
    w.OptIRDRMode.setValue(1, true);
    script({{3600, 200}});
    clearTrace();
    run(w, [&] { return !w.lblRange->isHidden(); });
    EXPECT_TRUE(w.lblRange->text().startsWith("Over Range Detected"));
    EXPECT_TRUE(w.OptPSrc.Value(2));
    EXPECT_EQ(PanelState().IrdrIndex, 2);
    EXPECT_EQ(PanelState().GainIndex, 0);  // the light range stays manual
    const std::vector<std::string> r = writes();
    EXPECT_NE(std::find(r.begin(), r.end(), "OUT 2 00 89 01 B4"), r.end());
}

TEST_F(Tsr63115Engineering, TheGraphTimingOptionRestartsARunningCollection) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(5, true);
    bool restarted = false;
    bool storeRestarted = false;
    size_t requestsAtRestart = 0;
    run(
        w, [&] { return storeRestarted && PanelState().SampleCount >= 3; },
        [&] {
            if (!restarted && PanelState().SampleCount == 5) {
                restarted = true;
                requestsAtRestart = requests().size();
                w.OptTimeBase.setValue(1, true);
            }
            if (restarted && PanelState().SampleCount < 5) storeRestarted = true;
        });
    EXPECT_TRUE(storeRestarted);
    // The new run's start writes both registers from their boxes.
    const std::vector<std::string> r = requests();
    EXPECT_NE(std::find(r.begin() + long(requestsAtRestart), r.end(), "OUT 2 00 89 01 74"), r.end());
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

}  // namespace
