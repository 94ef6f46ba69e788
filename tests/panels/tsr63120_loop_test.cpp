// The TSR63120 window's two loops on a fixed scene and the fake clock: the sampling loop's
// refusal, order and delay; the collection's core enable, trigger steps and pacing, external
// timing, the time-base graph's failure, the lux and count texts, and queued work.
#include "panels/common/collect_loop.h"
#include "tsr63120_fixture.h"

namespace t120test {
namespace {

class Tsr63120Loops : public Tsr63120Fixture {
protected:
    // Requests of the trace from the first one that starts with `from` on.
    static Lines requestsFrom(const std::string& from) {
        const Lines r = requests();
        auto it =
            std::find_if(r.begin(), r.end(), [&](const std::string& l) { return l.rfind(from, 0) == 0; });
        return Lines(it, r.end());
    }
};

TEST_F(Tsr63120Loops, SamplingRefusesWhileTheCoreIsOff) {
    frmTSR63120& w = opened();
    w.cmdSample->click();
    EXPECT_EQ(dialogs.prompts(), std::vector<QString>{"Device Reset Control bit is active"});
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(opens(), 0);
    EXPECT_FALSE(w.cmdSample->isHidden());
}

TEST_F(Tsr63120Loops, SamplingTriggersWaitsTheListPositionAndReads) {
    frmTSR63120& w = opened();
    w.OptPwr.setValue(1, true);
    w.OptITime.setValue(4, true);         // external timing: the trigger is a sync
    w.CboIntTime[5]->setCurrentIndex(3);  // "15": the loop waits 3 ms
    clearTrace();
    std::vector<QString> counts;
    recordTimes();
    sample(w, 4, [&](int) {
        if (counts.empty() || counts.back() != w.lblLoop_Count->text())
            counts.push_back(w.lblLoop_Count->text());
    });

    const Lines r = requests();
    ASSERT_GE(r.size(), 8u);
    for (size_t i = 0; i < 8; i += 2) {
        EXPECT_EQ(r[i], "OUT 2 00 88 80") << i;
        EXPECT_EQ(r[i + 1], "OUT 2 04 89 01") << "external timing reads four bytes";
    }
    const auto syncs = recorded("OUT 2 00 88 80");
    const auto reads = recorded("OUT 2 04 89 01");
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0].ms - syncs[0].ms, 3u) << "the list position, not its number";
    // Each operation opens the link for itself.
    EXPECT_EQ(opens(), int(r.size()));
    EXPECT_FALSE(lnk::Link().UsbOpened);
    ASSERT_FALSE(counts.empty());
    EXPECT_TRUE(std::find(counts.begin(), counts.end(), QStringLiteral("-9")) != counts.end());
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(w.cmdSample->isHidden());
    EXPECT_FALSE(w.Command4->isHidden());
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_FALSE(lnk::Shared().AbortRequested);
}

TEST_F(Tsr63120Loops, CollectionFromTheLoadEnablesTheCoreAndSendsTheOneShotEachPass) {
    frmTSR63120& w = opened();
    recordTimes();
    int hiddenExit = 0;
    collect(w, 14, [&](int) { hiddenExit += w.Command4->isHidden(); });

    Lines want = writeAndReadBack("84");
    want.push_back("OUT 2 00 88 00 84");  // the trigger steps before the first pass
    const Lines r = requests();
    ASSERT_GE(r.size(), want.size() + 6);
    EXPECT_EQ(Lines(r.begin(), r.begin() + long(want.size())), want);
    for (size_t i = want.size(); i + 1 < r.size(); i += 2) {
        EXPECT_EQ(r[i], "OUT 2 02 89 01") << i;
        EXPECT_EQ(r[i + 1], "OUT 2 00 88 00 84") << i;
    }
    EXPECT_EQ(chip->reg(0), 0x84);
    // One open for the core enable, one for its read-back, one for the run.
    EXPECT_EQ(opens(), 3);
    EXPECT_GT(hiddenExit, 0);

    // The pacing: each read 4 ms after the end of the trigger steps, the one-shot write and its
    // 5 ms delay; the interval box (7) is read once, at the start.
    const auto writes = recorded("OUT 2 00 88 00 84");
    const auto reads = recorded("OUT 2 02 89 01");
    ASSERT_GE(reads.size(), 5u);
    // The first deadline is set before the first trigger steps: the first read follows them.
    EXPECT_EQ(reads[0].ms - writes[1].ms, 5u);
    for (size_t k = 1; k + 1 < reads.size(); ++k) {
        EXPECT_EQ(reads[k].ms - writes[k + 1].ms, 5u + 4) << k;
        EXPECT_EQ(writes[k + 2].ms, reads[k].ms) << "the one-shot write right after the read";
    }

    // 500 lux at 12 bits, 1000 lux full scale: 2048 counts, 500.12 lux.
    EXPECT_EQ(w.txtADC_Reading->text(), "2048");
    EXPECT_EQ(w.txtCaclulated_Lux->text(), "500.12");
    EXPECT_EQ(w.lblLoop_Count->text(), " 5") << "the stopped pass is counted";
    EXPECT_EQ(w.cmdCollectData->text(), "Collect Data Graphical Real Time Data");
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdStopData->isHidden());
    EXPECT_FALSE(w.Command4->isHidden());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    // Scale 1001 (the lux scale) plotted against the raw count: a row of 304 - 2048 x 304 / 4095.
    EXPECT_EQ(plot::Waveform().PlotTrace[403], 152);
}

TEST_F(Tsr63120Loops, ExternalTimingSendsTwoSyncsEachWithItsDelay) {
    frmTSR63120& w = opened();
    w.OptITime.setValue(4, true);
    w.txtDelaySync[1]->setText(QStringLiteral("9"));
    w.OptMeasQty.setValue(0, true);  // continuous: no one-shot write
    clearTrace();
    recordTimes();
    collect(w, 6);

    const Lines r = requestsFrom("OUT 2 00 88 80");
    ASSERT_GE(r.size(), 8u);
    EXPECT_EQ(Lines(r.begin(), r.begin() + 5), (Lines{"OUT 2 00 88 80", "OUT 2 00 88 80", "OUT 2 02 89 01",
                                                      "OUT 2 00 88 80", "OUT 2 00 88 80"}));
    const auto syncs = recorded("OUT 2 00 88 80");
    const auto reads = recorded("OUT 2 02 89 01");
    ASSERT_GE(syncs.size(), 4u);
    EXPECT_EQ(syncs[1].ms - syncs[0].ms, 5u) << "the first sync's delay";
    EXPECT_EQ(reads[0].ms - syncs[1].ms, 9u) << "the second's (the first deadline has passed)";
    EXPECT_EQ(syncs[2].ms, reads[0].ms);
    EXPECT_EQ(syncs[3].ms - syncs[2].ms, 5u);
    EXPECT_EQ(reads[1].ms - syncs[3].ms, 9u + 4) << "then the pacing from the end of the steps";
    EXPECT_EQ(chip->reg(0), 0xD0);
    EXPECT_GT(w.txtADC_Reading->text().toInt(), 0) << "a count over the clocks between syncs";
}

TEST_F(Tsr63120Loops, TimeBaseGraphFailureEndsTheRunWithoutAStopRequest) {
    frmTSR63120& w = opened();
    w.OptITime.setValue(5, true);
    w.OptGraph.setValue(2, true);
    clearTrace();
    bool injected = false, abortSeen = false;
    int readsAtFailure = 0;
    QString shownBefore;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        if (injected && panels::CollectDepth() > 0 && lnk::Shared().AbortRequested && !abortSeen) {
            abortSeen = true;
            ADD_FAILURE() << "stop request at " << trace().back() << " / " << log().toStdString();
        }
        if (!injected && panels::PanelState().SampleCount >= 3) {
            injected = true;
            readsAtFailure = int(lines("OUT 2 02 89 01").size());
            shownBefore = w.txtTimeBaseReading->text();
            backend->injectTimeOuts(1);
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);

    ASSERT_TRUE(injected);
    EXPECT_FALSE(abortSeen);
    EXPECT_LE(int(lines("OUT 2 02 89 01").size()), readsAtFailure + 1) << "the run ended after that pass";
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_EQ(shownBefore, "3275") << "the clocks of the 5 ms between the two syncs";
    EXPECT_FALSE(log().contains("Pipe failed")) << "the quick routines log nothing";
}

TEST_F(Tsr63120Loops, CountOfZeroShowsEmptyAndPointZeroZero) {
    chip->setScene(sim::Scene::fixed({}));
    frmTSR63120& w = opened();
    collect(w, 3);
    EXPECT_EQ(w.txtADC_Reading->text(), "");
    EXPECT_EQ(w.txtCaclulated_Lux->text(), ".00");
}

TEST_F(Tsr63120Loops, AScaleOfZeroKeepsTheLastChartPoint) {
    frmTSR63120& w = opened();
    // In lux mode every pass takes the scale from the count box: 0 there has no chart row.
    std::vector<int> rows;
    collect(w, 14, [&](int c) {
        if (c == 5 && w.txtScale2->text() != "0") {
            EXPECT_EQ(plot::Waveform().PlotTrace[403], 152);
            w.txtScale2->setText(QStringLiteral("0"));
        }
        if (c > 6) rows.push_back(plot::Waveform().PlotTrace[403]);
    });
    EXPECT_EQ(plot::Waveform().ScaleMax, 0);
    ASSERT_FALSE(rows.empty());
    for (int r : rows) EXPECT_EQ(r, 152);
    EXPECT_EQ(w.txtADC_Reading->text(), "2048") << "the run went on";
}

TEST_F(Tsr63120Loops, AdcValueChosenDuringARunKeepsWhatItsReadingsStore) {
    frmTSR63120& w = opened();
    w.OptITime.setValue(5, true);
    bool chosen = false;
    collect(w, 30, [&](int n) {
        if (n == 4 && !chosen) {
            chosen = true;
            w.OptITime.setValue(4, true);
            EXPECT_TRUE(panels::PanelState().TimeBaseReadout);
            EXPECT_FALSE(panels::PanelState().AdcReadout);
            EXPECT_TRUE(w.cmdReadTB->isEnabled());
            EXPECT_FALSE(w.cmdRead_ADC->isEnabled());
        }
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chip->reg(0), 0x90) << "the choice reached the chip";
    EXPECT_FALSE(lnk::Shared().CollectRunning) << "its re-scale ended the run";
}

TEST_F(Tsr63120Loops, TheIntervalIsReadOncePerRun) {
    frmTSR63120& w = opened();
    w.OptMeasQty.setValue(0, true);  // continuous: nothing but the read in a pass
    recordTimes();
    collect(w, 12, [&](int n) {
        if (n == 3) w.txtInterval->setText(QStringLiteral("50"));
    });
    const auto reads = recorded("OUT 2 02 89 01");
    ASSERT_GE(reads.size(), 10u);
    // 7 ms less the 3 ms margin, to the last paced pass (the stop's pass reads at once).
    for (size_t k = 2; k + 2 < reads.size(); ++k) EXPECT_EQ(reads[k + 1].ms - reads[k].ms, 4u) << k;
}

}  // namespace
}  // namespace t120test
