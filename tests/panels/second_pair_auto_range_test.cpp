// Automatic range switching on the TSR63121 and TSR63123 windows (the layouts keep the Auto
// options hidden, so the tests set AutoGain or AutoIrdr): six readings beyond a level switch
// once, the end of the scale still runs the whole switch, light operations decide on counts,
// and a continuous operation is written back after the flush.
#include <functional>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "plot/modwaveform_als.h"

using panels::PanelState;
using panels::PanelStateRec;
using panels::mf::MultiFunctionWindow;

namespace {

class SecondPairAutoRange : public paneltest::MfLoopFixture {
protected:
    sim::Light light() const override { return {50, 50, 0.02, 0}; }
    std::string a() const { return lnk::Hex2(kind().a).toStdString(); }
};

TEST_P(SecondPairAutoRange, SixReadingsBeyondALevelSwitchOnceAndRunTheWholeSwitch) {
    // At 12 bits the levels are 4096 x .20 = 819.2 and 4096 x .90 = 3686.4 counts.
    constexpr double kLow = 100, kMid = 2000, kHigh = 4000;
    struct Row {
        const char* what;
        bool irdr;  // AutoIrdr instead of AutoGain
        int start;
        std::vector<double> readings;
        int switches, index;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"five low readings", false, 2, {kLow, kLow, kLow, kLow, kLow}, 0, 2, nullptr},
        {"six low readings", false, 2, std::vector<double>(6, kLow), 1, 1,
         "Under Range Detected.. Sensitivity set to: 1"},
        {"readings within the levels do not reset the count",
         false,
         2,
         {kLow, kLow, kMid, kLow, kMid, kLow, kLow, kLow},
         1,
         1,
         "Under Range Detected.. Sensitivity set to: 1"},
        {"six high readings", false, 1, std::vector<double>(6, kHigh), 1, 2,
         "Over Range Detected... Sensitivity set to : 1"},
        {"twelve low readings switch twice", false, 3, std::vector<double>(12, kLow), 2, 1,
         "Under Range Detected.. Sensitivity set to: 1"},
        {"the most sensitive range still switches", false, 0, std::vector<double>(6, kLow), 1, 0,
         "Under Range Detected.. Sensitivity set to: 1"},
        {"the least sensitive range still switches", false, 3, std::vector<double>(6, kHigh), 1, 3,
         "Over Range Detected... Sensitivity set to : 1"},
        {"the IR driver current", true, 2, std::vector<double>(6, kLow), 1, 1,
         "Under Range Detected.. Sensitivity set to: 1"},
        {"the IR driver current at its end", true, 3, std::vector<double>(6, kHigh), 1, 3,
         "Over Range Detected... Sensitivity set to : 1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        MultiFunctionWindow& w = openKind();
        w.OptMeasure[6]->click();  // "IR Cont", a continuous operation in both windows
        (r.irdr ? w.OptPSrc : w.OptGain).setValue(r.start, true);
        PanelStateRec& P = PanelState();
        ASSERT_EQ(P.FullScaleCount, 4096);
        P.AutoGain = !r.irdr;
        P.AutoIrdr = r.irdr;
        P.UnderRangeCount = P.OverRangeCount = 0;
        P.NextGainIndex = P.GainIndex;
        P.NextIrdrIndex = P.IrdrIndex;
        w.lblRange->setVisible(false);
        plot::Waveform().TraceColor = {255, 0, 0};
        const uint8_t r0 = P.RegShadow[0];

        clearTrace();
        for (double v : r.readings) {
            P.AutoRangeValue = v;
            w.AutoRange();
        }
        const auto req = requests();
        // Each switch flushes with three pairs and then writes register 0 back.
        EXPECT_EQ(countOf(req, "OUT 2 00 " + a() + " 00 60"), 3 * r.switches);
        EXPECT_EQ(countOf(req, "OUT 2 00 " + a() + " 00 40"), 3 * r.switches);
        EXPECT_EQ(r.irdr ? P.IrdrIndex : P.GainIndex, r.index);
        EXPECT_EQ(chip->reg(1) & (r.irdr ? 0x30 : 0x03), r.irdr ? (3 - r.index) << 4 : r.index);
        EXPECT_EQ(w.lblRange->isVisible(), r.switches > 0);
        EXPECT_EQ(P.RangeSwitched, r.switches > 0);
        if (r.message) {
            EXPECT_EQ(w.lblRange->text(), r.message);
        }
        EXPECT_EQ(plot::Waveform().TraceColor.Red, r.switches % 2 ? 0 : 255);
        EXPECT_EQ(plot::Waveform().TraceColor.Blue, r.switches % 2 ? 255 : 0);
        if (r.switches > 0) {
            // The chip is back in "IR Cont" after the last flush.
            const int lastIr = [&] {
                int at = -1;
                for (int i = 0; i < int(req.size()); ++i)
                    if (req[i] == "OUT 2 00 " + a() + " 00 40") at = i;
                return at;
            }();
            const std::string back = "OUT 2 00 " + a() + " 00 " + lnk::Hex2(r0).toStdString();
            EXPECT_GE(find(req, back, lastIr + 1), lastIr + 1);
            EXPECT_EQ(chip->reg(0) & ~0x04, r0);
        }
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

// A light operation decides on the count its lux came from: at the highest range 3000 lux may
// be few counts.
TEST_P(SecondPairAutoRange, ALightOperationComparesCountsWithTheLevels) {
    if (!kind().model.light) GTEST_SKIP() << "no light operation";
    MultiFunctionWindow& w = openKind();
    w.OptMeasure[5]->click();  // "ALS Cont."
    w.OptGain.setValue(3, true);
    PanelStateRec& P = PanelState();
    ASSERT_TRUE(P.LuxMode);
    P.AutoGain = true;
    P.UnderRangeCount = P.OverRangeCount = 0;
    P.NextGainIndex = P.GainIndex;
    for (int i = 0; i < 6; ++i) {
        P.LastCount = 200;        // below 819.2 counts
        P.AutoRangeValue = 3000;  // lux, above it
        w.AutoRange();
    }
    EXPECT_EQ(P.GainIndex, 2);
    EXPECT_TRUE(w.lblRange->isVisible());
}

// In Prox-IR the proximity count decides, not the difference the chart shows.
TEST_P(SecondPairAutoRange, ProxIrDecidesOnTheProximityCount) {
    if (!kind().model.proximity) GTEST_SKIP() << "no proximity";
    MultiFunctionWindow& w = openKind();
    w.OptMeasure.setValue(4, true);
    w.OptPSrc.setValue(1, true);
    PanelStateRec& P = PanelState();
    ASSERT_TRUE(P.ProxIrMode);
    P.AutoIrdr = true;
    P.UnderRangeCount = P.OverRangeCount = 0;
    P.NextIrdrIndex = P.IrdrIndex;
    for (int i = 0; i < 6; ++i) {
        w.txtProx_IR[4]->setText("4000");  // above 3686.4
        w.txtProx_IR[6]->setText("50");    // the difference, below 819.2
        P.AutoRangeValue = 50;
        w.AutoRange();
    }
    EXPECT_EQ(P.IrdrIndex, 2);
    EXPECT_EQ(w.lblRange->text(), "Over Range Detected... Sensitivity set to : 1");
}

// The same through a running collection on the simulated chip: a saturating infrared scene at
// the most sensitive range switches once, on the sixth reading, and the chip runs "IR Cont"
// again afterwards; at the next range the scene is in the levels and nothing more switches.
TEST_P(SecondPairAutoRange, ACollectionOnASaturatingSceneSwitchesOnce) {
    MultiFunctionWindow& w = openKind();
    w.OptMeasure[6]->click();
    w.OptGain.setValue(0, true);
    PanelStateRec& P = PanelState();
    P.AutoGain = true;
    chip->setScene(sim::Scene::fixed({0, 3000, 0, 0}));
    clearTrace();
    int switchedAt = 0;
    run(w, 16, [&](int c) {
        if (!switchedAt && P.GainIndex == 1) switchedAt = c;
    });
    EXPECT_EQ(P.GainIndex, 1);
    EXPECT_EQ(chip->reg(1) & 0x03, 1);
    EXPECT_EQ(switchedAt, 6);
    EXPECT_EQ(w.lblRange->text(), "Over Range Detected... Sensitivity set to : 1");
    EXPECT_EQ(countOf(requests(), "OUT 2 00 " + a() + " 00 60"), 3) << "one switch, one flush";
    EXPECT_EQ(chip->reg(0) & 0xE0, 0xC0) << "back in IR Cont";
}

LUXBENCH_MF_WINDOWS_WHERE(SecondPairAutoRange, IsSecondPair);

}  // namespace
