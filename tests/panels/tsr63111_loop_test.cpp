// The collection loop of both multi-function windows: what they share (readings, statistics,
// the link held and released, buttons back) and where the TSR63111 window differs (no offset
// subtraction, no power-down and no long message run at the end).
#include <functional>

#include "mf_window_param.h"
#include "platform/forms/convert.h"
#include "platform/forms/doevents.h"

using panels::PanelState;
using panels::mf::MultiFunctionWindow;

namespace {

class MfCollection : public paneltest::MfWindowFixture {
protected:
    // 100 lux of infrared; a target that sends back 100 lux-equivalent at 50 mA 327.7 kHz.
    sim::Light light() const override { return {500, 100, 0.02, 0}; }

    // Runs a collection and clicks Stop once `samples` samples are counted. Returns the yields
    // from the Stop to the end of the handler.
    long long run(MultiFunctionWindow& w, int samples, std::function<void()> onYield = {}) {
        long long stoppedAt = -1;
        forms::SetYieldHook([&] {
            if (stoppedAt >= 0 || forms::TransferInFlight()) return;
            if (onYield) onYield();
            if (PanelState().SampleCount >= samples && lnk::Shared().CollectRunning) {
                stoppedAt = forms::YieldCount();
                w.cmdStopData_Click();
            }
        });
        w.cmdCollectData->click();
        forms::SetYieldHook(nullptr);
        EXPECT_GE(stoppedAt, 0);
        return forms::YieldCount() - stoppedAt;
    }
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        paneltest::MfWindowFixture::TearDown();
    }
};

TEST_P(MfCollection, ARunEndsWithTheLinkReleasedAndOnlyTheTsr63118PowersDown) {
    MultiFunctionWindow& w = openKind();
    w.OptMeasure.setValue(6, true);  // IR Cont.
    ASSERT_EQ(chip->reg(0) & 0xE0, 0xC0);

    const long long yieldsAfterStop = run(w, 30);

    // Shared: 100 lux of infrared at 12 bits and range 1000, the statistics and the count.
    const int32_t count = PanelState().LastCount;
    EXPECT_NEAR(count, 100.0 * 4096 / 1000, 2);
    EXPECT_EQ(w.txtADMax[0]->text(), forms::Str(count));
    EXPECT_EQ(PanelState().SampleCount, 30);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
    EXPECT_FALSE(w.Command4->isHidden());

    if (kind().powersDownAtEnd) {
        // The messages run 3000 times, then "Power Down" is selected and written.
        EXPECT_GE(yieldsAfterStop, 3000);
        EXPECT_TRUE(w.OptMeasure.Value(0));
        EXPECT_EQ(chip->reg(0) & 0xE0, 0x00);
    } else {
        // The chip keeps its operation.
        EXPECT_LT(yieldsAfterStop, 3000);
        EXPECT_TRUE(w.OptMeasure.Value(6));
        EXPECT_EQ(chip->reg(0) & 0xE0, 0xC0);
    }
}

// Proximity readings, on the windows that have the operation.
class MfProxCollection : public MfCollection {};

TEST_P(MfProxCollection, ProximityInSchemeOneIsShownWithoutTheOffsetOnlyWhereTheWindowSubtractsIt) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    w.OptMeasure[7]->click();  // Prox. Cont, scheme 1
    ASSERT_EQ(PanelState().ProxScheme, 1);
    if (w.ChkSubract) w.ChkSubract->setValue(1);

    // The reading box while the run goes on (the pass a Stop interrupts skips the chart point,
    // and with it the subtraction).
    QString shownText;
    run(w, 20, [&] {
        if (PanelState().SampleCount == 10) shownText = w.txtReading->text();
    });

    // The target's own signal: 100 / 1000 of 4096 counts at 12 bits.
    const int32_t signal = 409;
    const int32_t raw = forms::CLng(forms::Val(w.txtADCRaw->text())).value_or(-1);
    const int32_t shown = forms::CLng(forms::Val(shownText)).value_or(-1);
    if (kind().proxOffset) {
        // The TSR63118 reads the package offset (150 at 12 bits, 50 mA, 327.7 kHz) on top and
        // takes the offset constant away.
        EXPECT_EQ(w.lblOffset->text(), "150");
        EXPECT_EQ(raw, signal + 150);
        EXPECT_EQ(shown, signal);
    } else {
        // The TSR63111 reads the signal as it is and shows it raw.
        EXPECT_EQ(raw, signal);
        EXPECT_EQ(shown, raw);
    }
}

LUXBENCH_MF_WINDOWS(MfCollection);
LUXBENCH_MF_WINDOWS_WHERE(MfProxCollection, HasProximity);

}  // namespace
