// The chart's scale handlers on the TSR63121 and TSR63123 windows: automatic re-scale from the
// stored samples (and the collection it restarts), manual re-scale, Clear and the trace test.
#include <functional>

#include "mf_window_param.h"
#include "panels/common/collect_loop.h"
#include "platform/forms/doevents.h"
#include "plot/modwaveform_als.h"

using panels::PanelState;
using panels::PanelStateRec;
using panels::mf::MultiFunctionWindow;

namespace {

class SecondPairScaling : public paneltest::MfLoopFixture {
protected:
    sim::Light light() const override { return {500, 500, 0.02, 0}; }
};

TEST_P(SecondPairScaling, AutomaticRescaleFromTheStoredSamples) {
    struct Row {
        const char* what;
        bool signedProx;               // "Prox. Cont" in scheme 1 (TSR63121 only)
        std::vector<int32_t> samples;  // SampleBuf(1..); SampleCount is their number + 1
        const char* scale;             // nullptr: the scale stays
        int32_t min;
        bool restarts;
    };
    // Each row puts one case to the automatic re-scale. The expected " 2300" is the peak of 2000
    // times 1.15. In the signed row the lower end is the fixed -100, although the lowest sample is
    // -2000.
    const std::vector<Row> rows = {
        {"five samples or fewer", false, {500, 2000, 700, 100}, nullptr, 0, false},
        {"a last sample of 0", false, {500, 2000, 700, 100, 300, 0}, nullptr, 0, false},
        {"peak 2000", false, {500, 2000, 700, 100, 300, 40}, " 2300", 0, true},
        {"all samples negative: the 1 of the run start", false, {-5, -20, -7, -100, -3, -9}, " 1", 0, true},
        {"signed proximity from -100", true, {500, -2000, 700, 100, 2000, 40}, " 2300", -100, true},
    };
    for (const Row& r : rows) {
        if (r.signedProx && !is21()) continue;
        SCOPED_TRACE(r.what);
        MultiFunctionWindow& w = openKind();
        w.OptMeasure[r.signedProx ? 7 : 6]->click();
        PanelStateRec& P = PanelState();
        ASSERT_EQ(P.ProxScheme, r.signedProx ? 1 : 0);
        const QString scaleBefore = w.Chart->txtScale->text();
        const int32_t maxBefore = plot::Waveform().ScaleMax;
        // The 1s fill slot 0 and the slots past the samples, so nothing stale from an earlier run
        // can pass for a peak. The samples go in from slot 1, and six of them give a SampleCount
        // of 7.
        P.SampleBuf.fill(1);
        for (size_t i = 0; i < r.samples.size(); ++i) P.SampleBuf[i + 1] = r.samples[i];
        P.SampleCount = int32_t(r.samples.size()) + 1;

        bool ran = false, shownDuringRun = false;
        // The click runs the collection inside its own handler, so this hook is where the test can
        // look at the lamp and stop the run. It acts once, between transfers, after the restarted
        // run has moved SampleCount to 2 or more.
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || !lnk::Shared().CollectRunning || ran ||
                PanelState().SampleCount < 2)
                return;
            ran = true;
            shownDuringRun = !w.Chart->ShpInd3->isHidden();
            w.cmdStopData_Click();
        });
        clearTrace();
        w.Chart->cmdAutoScale->click();
        // The hook holds references to this row's locals, so it has to go before they do.
        forms::SetYieldHook(nullptr);

        const plot::WaveformState& W = plot::Waveform();
        EXPECT_EQ(ran, r.restarts);
        EXPECT_TRUE(w.Chart->ShpInd3->isHidden());
        if (!r.scale) {
            EXPECT_EQ(w.Chart->txtScale->text(), scaleBefore);
            EXPECT_EQ(W.ScaleMax, maxBefore);
            EXPECT_TRUE(trace().empty()) << "nothing reaches the chip";
            // The unit label changes before the last sample is judged: six samples ending in 0 get
            // "Scaled" yet keep the old scale, while four samples get neither.
            EXPECT_EQ(P.UnitLabel == "Scaled", r.samples.size() > 4);
            continue;
        }
        EXPECT_TRUE(shownDuringRun);
        EXPECT_EQ(w.Chart->txtScale->text(), r.scale);
        // The waveform's upper end is one above the text: 2300 gives 2301, and with a lower end of
        // -100 the span is 2401.
        const int32_t max = w.Chart->txtScale->text().trimmed().toInt() + 1;
        EXPECT_EQ(W.ScaleMax, max);
        EXPECT_EQ(W.ScaleMin, r.min);
        EXPECT_EQ(W.ScaleSpan, max - r.min);
        EXPECT_EQ(w.Chart->txtScaleMin->text(), QString::number(r.min));
        if (std::string(r.scale) == " 2300") {
            EXPECT_EQ(P.ValueLabels[10], "2300");
            if (r.min == 0) {
                EXPECT_EQ(P.ValueLabels[0], "0");
                // Ten equal steps from 0 to 2300 are 230 apart.
                EXPECT_EQ(P.ValueLabels[1], "230");
            } else {
                EXPECT_EQ(P.ValueLabels[0], "-100");
            }
            EXPECT_EQ(P.ValueLabels2, P.ValueLabels);
        }
        // The restarted run went to the chip and gave the link back.
        EXPECT_GE(countOf(requests(), "OUT 2 02 89 02"), 1);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_P(SecondPairScaling, ManualRescaleClearAndTheTraceTest) {
    MultiFunctionWindow& w = openKind();
    const bool lux = kind().model.light;
    // Option 5 is the lux operation; option 7 is signed proximity, where a negative lower end has
    // a meaning.
    w.OptMeasure[lux ? 5 : 7]->click();
    PanelStateRec& P = PanelState();
    ASSERT_EQ(P.LuxMode, lux);
    const auto labels2 = P.ValueLabels2;
    w.Chart->txtScale->setText("400");
    w.Chart->txtScaleMin->setText("-400");
    w.Chart->cmdScale->click();
    const plot::WaveformState& W = plot::Waveform();
    // 400 becomes 401 and the span 401 + 400 = 801, while the labels divide the typed range: 800 /
    // 10 = 80, so -400 is followed by -320.
    EXPECT_EQ(W.ScaleMax, 401);
    EXPECT_EQ(W.ScaleMin, -400);
    EXPECT_EQ(W.ScaleSpan, 801);
    EXPECT_EQ(P.ValueLabels[0], "-400");
    EXPECT_EQ(P.ValueLabels[1], "-320");
    EXPECT_EQ(P.ValueLabels[10], "400");
    // The right-hand labels stay in lux; otherwise they follow the counts.
    EXPECT_EQ(P.ValueLabels2, lux ? labels2 : P.ValueLabels);

    // Clear empties the statistics boxes a run filled.
    run(w, 12);
    // Without a filled box here, the check after Clear would prove nothing.
    ASSERT_FALSE(w.txtADMax[0]->text().isEmpty());
    w.cmdClearHist->click();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(w.txtADMax[i]->text().isEmpty()) << i;

    // The handler is called directly because the views keep its button hidden. The columns from 50
    // to 349 are not looked at.
    w.Chart->cmdDrawTrace_Click();
    for (int c = 0; c <= 49; ++c) ASSERT_EQ(W.PlotTrace[c], 274) << c;
    for (int c = 350; c <= 399; ++c) ASSERT_EQ(W.PlotTrace[c], 61) << c;
    EXPECT_EQ(W.PlotTrace[400], 1);
}

LUXBENCH_MF_WINDOWS_WHERE(SecondPairScaling, IsSecondPair);

}  // namespace
