// The TSR63120 window where its design would lose work: command writes queued during a run,
// the stop request a failed single read leaves, the one-byte read-back's count, and a
// collection asked for inside the sampling loop.
#include "tsr63120_fixture.h"

namespace t120test {
namespace {

class Tsr63120Mend : public Tsr63120Fixture {
protected:
    frmTSR63120& reopen() {
        forms::Unload<frmTSR63120>();
        return opened();
    }
};

TEST_F(Tsr63120Mend, OptionsChosenDuringACollectionReachTheChip) {
    using Pick = std::function<void(frmTSR63120&)>;
    const struct {
        const char* name;
        Pick pick;
        uint8_t chip;
        double luxPerCount;
    } cases[] = {
        // Resolution, range and light type end the run (their re-scale); the write still goes.
        {"16 bits", [](frmTSR63120& w) { w.OptITime.setValue(0, true); }, 0x80, 1000.0 / 65535},
        {"range 16000", [](frmTSR63120& w) { w.OptGain.setValue(2, true); }, 0x86, 16000.0 / 4095},
        {"infrared", [](frmTSR63120& w) { w.OptMeasure.setValue(2, true); }, 0xA4, 1000.0 / 4095},
        // These leave the run going: the next pass writes them.
        {"continuous", [](frmTSR63120& w) { w.OptMeasQty.setValue(0, true); }, 0xC4, 1000.0 / 4095},
        {"Test Comm", [](frmTSR63120& w) { w.OptMode.setValue(2, true); }, 0x84, 1000.0 / 4095},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmTSR63120& w = reopen();
        bool picked = false;
        collect(w, 20, [&](int n) {
            if (n == 5 && !picked) {
                picked = true;
                c.pick(w);
                EXPECT_TRUE(panels::PanelState().WritePending) << "queued, not written inside the run";
            }
        });
        ASSERT_TRUE(picked);
        EXPECT_EQ(chip->reg(0), c.chip);
        EXPECT_EQ(w.txtRegHex[0]->text(), lnk::Hex2(c.chip));
        EXPECT_EQ(w.txtRegRd[0]->text(), lnk::Hex2(c.chip)) << "read back";
        EXPECT_NEAR(w.LuxPerCount, c.luxPerCount, 1e-12);
        const auto& P = panels::PanelState();
        EXPECT_FALSE(P.PendingCommandWrite || P.PendingControlWrite);
        // The core enable and its read-back open the link; the run holds one for all the rest.
        EXPECT_EQ(opens(), 3);
    }
}

TEST_F(Tsr63120Mend, AWriteQueuedWhileTheRunEndsIsMadeBeforeTheLinkCloses) {
    frmTSR63120& w = opened();
    bool stopped = false, second = false;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        if (!stopped && panels::PanelState().SampleCount >= 5) {
            stopped = true;
            w.cmdStopData->click();
            w.OptGain.setValue(1, true);  // queued: the stop is pending
        } else if (stopped && !second && requests().back() == "OUT 2 00 88 00 85") {
            // Inside the stopped pass's write: too late for that pass to serve.
            second = true;
            w.OptGain.setValue(2, true);
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);

    ASSERT_TRUE(second);
    EXPECT_EQ(chip->reg(0), 0x86);
    EXPECT_EQ(w.txtRegRd[0]->text(), "86");
    EXPECT_EQ(opens(), 3) << "on the run's own link";
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(panels::PanelState().WritePending && panels::PanelState().PendingControlWrite);
}

TEST_F(Tsr63120Mend, ACollectionAfterAFailedSingleReadRunsOnAPoweredChip) {
    frmTSR63120& w = opened();
    backend->setDeviceInfoFailure(usbkit::WD_DEVICE_NOT_FOUND);
    w.cmdSetControl->click();
    backend->setDeviceInfoFailure(usbkit::WD_STATUS_SUCCESS);
    ASSERT_TRUE(lnk::Shared().AbortRequested);
    clearTrace();

    collect(w, 14);
    const Lines r = requests();
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(Lines(r.begin(), r.begin() + 3), writeAndReadBack("84"));
    EXPECT_EQ(chip->reg(0), 0x84);
    EXPECT_EQ(w.txtADC_Reading->text(), "2048");
    EXPECT_EQ(panels::PanelState().SampleCount, 15) << "14 and the stopped pass";
}

TEST_F(Tsr63120Mend, TheTriggeredReadAsksForBothBytesAfterTheOneByteReadBack) {
    frmTSR63120& w = opened();
    w.OptPwr.setValue(1, true);
    w.cmdSetControl->click();
    ASSERT_EQ(lnk::Shared().ReadCount, 1);
    clearTrace();
    w.CboIntTime[5]->setCurrentIndex(10);
    sample(w, 3);
    for (const std::string& l : requests()) EXPECT_EQ(l, "OUT 2 02 89 01");
    EXPECT_EQ(w.txtADDec->text(), "2048");
    EXPECT_EQ(w.txtADHex->text(), "800");
    EXPECT_EQ(w.txtSampleByte[0]->text(), "2");
}

TEST_F(Tsr63120Mend, NoCollectionStartsInsideTheSamplingLoop) {
    frmTSR63120& w = opened();
    w.OptPwr.setValue(1, true);
    w.CboIntTime[5]->setCurrentIndex(1);
    clearTrace();
    bool asked = false;
    int exitShown = 0;
    sample(w, 30, [&](int n) {
        if (n == 20 && !asked) {
            asked = true;
            w.cmdAutoScale->click();
            typeAndEnter(w.txtInterval, QStringLiteral("50"));
        }
        if (asked) exitShown += !w.Command4->isHidden();
    });
    ASSERT_TRUE(asked);
    EXPECT_EQ(exitShown, 0) << "Exit stays hidden while the sampling loop runs";
    EXPECT_FALSE(w.Command4->isHidden());
    // The scale and the labels change all the same.
    EXPECT_EQ(panels::PanelState().UnitLabel, "Scaled");
    EXPECT_EQ(w.txtScale2->text(), w.txtScale->text());
    EXPECT_EQ(panels::PanelState().TimeLabels[10], "20.00");
    // Only the sampling loop's own requests, each on a link of its own.
    for (const std::string& l : requests()) EXPECT_EQ(l, "OUT 2 02 89 01");
    EXPECT_EQ(opens(), int(requests().size()));
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
}

}  // namespace
}  // namespace t120test
