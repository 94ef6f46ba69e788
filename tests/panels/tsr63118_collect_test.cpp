// The TSR63118 window's paced collection on the simulated board with a fixed scene and the fake
// clock: pacing, the queued work between samples, failures, stops, ranges and restarts.
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>
#include <functional>

#include "collect_fixture.h"
#include "panels/common/collect_loop.h"
#include "panels/common/sample_loop.h"
#include "platform/forms/convert.h"
#include "platform/forms/doevents.h"
#include "plot/modwaveform_als.h"

using panels::PanelState;
using paneltest::PanelFixture;

namespace {

class CollectLoop : public paneltest::CollectFixture {};

// IR Cont.: the readings are counts, paced by the interval.
frmTSR63118& irCont(frmTSR63118& w) {
    w.OptMeasure.setValue(6, true);
    return w;
}

TEST_F(CollectLoop, TheWaitEndsThreeMillisecondsEarlyAndTriggersFollowAtTheirPace) {
    struct Case {
        const char* interval;
        uint64_t transferUs;
        QString time3;     // previous trigger to the end of the wait
        uint32_t spacing;  // trigger to trigger
    };
    for (const Case& c :
         std::vector<Case>{{"10", 0, " 7", 7}, {"10", 1000, " 7", 9}, {"20", 1000, " 17", 19}}) {
        SCOPED_TRACE(std::string(c.interval) + " ms, " + std::to_string(c.transferUs) + " us");
        frmTSR63118& w = irCont(open());
        w.Chart->txtInterval->setText(c.interval);
        backend->setTransferTimeUs(c.transferUs);
        const auto recs = run(w, 20);
        ASSERT_GE(recs.size(), 20u);
        for (size_t i = 2; i < recs.size(); ++i) {
            EXPECT_EQ(recs[i].ms - recs[i - 1].ms, c.spacing) << "pass " << i;
            EXPECT_EQ(recs[i].time3, c.time3);
            EXPECT_EQ(recs[i].time1, forms::Str(int32_t(c.spacing)));
        }
        backend->setTransferTimeUs(0);
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_F(CollectLoop, AShortIntervalAndAOneShotOperationDoNotWait) {
    frmTSR63118& w = irCont(open());
    w.Chart->txtInterval->setText("4");
    const int sleepsBefore = clock.sleeps();
    const auto recs = run(w, 15);
    // The only sleeps are the chart's once it is full: none here, the wait never sleeps.
    EXPECT_EQ(clock.sleeps(), sleepsBefore);
    ASSERT_GE(recs.size(), 15u);
    EXPECT_EQ(recs[14].ms, recs[1].ms);

    // ALS once: each pass writes register 0, sleeps the sampling delay, then reads.
    w.OptMeasure.setValue(1, true);
    w.txtSampling_Delay->setText("30");
    w.Chart->txtInterval->setText("500");
    clearTrace();
    const auto once = run(w, 12);
    ASSERT_GE(once.size(), 12u);
    for (size_t i = 2; i < once.size(); ++i) EXPECT_EQ(once[i].ms - once[i - 1].ms, 30u);
    const auto req = requests();
    const int read = find(req, "OUT 2 02 89 02");
    ASSERT_GT(read, 0);
    EXPECT_EQ(req[read - 1].substr(0, 14), "OUT 2 00 89 00");
}

TEST_F(CollectLoop, ReadingsFeedTheStatisticsTheChartAndTheCount) {
    frmTSR63118& w = irCont(open());
    const auto recs = run(w, 30);
    // IR Cont. at 12 bits and range 1000: 100 lux of infrared.
    const int32_t count = PanelState().LastCount;
    EXPECT_NEAR(count, 100.0 * 4096 / 1000, 2);
    EXPECT_EQ(w.txtADCRaw->text(), forms::Str(count));
    EXPECT_EQ(w.txtADMax[0]->text(), forms::Str(count));
    EXPECT_EQ(w.txtADMax[2]->text(), forms::Str(count));
    EXPECT_EQ(w.txtADMax[1]->text().size(), 4);
    EXPECT_EQ(w.txtADMax[4]->text(), forms::Str(count));  // the 26th pass
    EXPECT_EQ(PanelState().SampleCount, 30);
    EXPECT_EQ(w.lblLoop_Count->text(), " 20");
    // 20 counted passes and the stopped one scroll the chart.
    EXPECT_EQ(plot::Waveform().TraceStartCol, 403 - 21);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(PanelState().SampleBuf[k], count) << k;
    EXPECT_EQ(PanelState().SampleBuf2[5], 1);
    // The end: link released, buttons back, the chip powered down.
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_EQ(w.cmdCollectData->text(), "Collect Data Graphical Real Time Data");
    EXPECT_TRUE(w.OptMeasure.Value(0));
    EXPECT_EQ(chip->reg(0) & 0xE0, 0);
}

TEST_F(CollectLoop, AtMost1010SamplesAreKeptTheLastOneOverwritten) {
    frmTSR63118& w = irCont(open());
    w.Chart->txtInterval->setText("0");
    bool marked = false;
    run(w, 1010, [&](int c) {
        if (c == 1010 && !marked) {
            marked = true;
            PanelState().SampleBuf[1010] = -1;  // the stopped pass still reads into the last slot
        }
    });
    EXPECT_EQ(PanelState().SampleCount, 1010);
    EXPECT_EQ(w.lblLoop_Count->text(), " 1000");
    EXPECT_EQ(PanelState().SampleBuf[1010], PanelState().SampleBuf[1009]);
    EXPECT_EQ(plot::Waveform().TraceStartCol, 1);
}

TEST_F(CollectLoop, QueuedOptionChangesAreWrittenBetweenTwoSamplesInOrder) {
    frmTSR63118& w = irCont(open());
    bool changed = false;
    size_t mark = 0;
    run(w, 14, [&](int c) {
        if (c == 12 && !changed) {
            changed = true;
            mark = trace().size();
            w.OptGain.setValue(2, true);  // queued: registers 1 and 0
            w.cmdRead_All_Click();        // queued: the read-back
            EXPECT_TRUE(PanelState().WritePending);
            const auto now = trace();
            for (size_t i = mark; i < now.size(); ++i) ADD_FAILURE() << "went out at once: " << now[i];
        }
    });
    ASSERT_TRUE(changed);
    const auto all = trace();
    std::vector<std::string> after(all.begin() + long(mark), all.end());
    std::vector<std::string> req;
    for (const auto& l : after)
        if (l.rfind("OUT 2 ", 0) == 0) req.push_back(l);
    // Data read of the next pass, then read-back, register 1, register 0, then the next pass's read.
    ASSERT_GE(req.size(), 5u);
    EXPECT_EQ(req[0], "OUT 2 02 89 02");
    EXPECT_EQ(req[1], "OUT 2 02 89 00");
    EXPECT_EQ(req[2].substr(0, 14), "OUT 2 00 89 01");
    EXPECT_EQ(req[3].substr(0, 14), "OUT 2 00 89 00");
    EXPECT_EQ(req[4], "OUT 2 02 89 02");
    EXPECT_EQ(chip->reg(1) & 0x03, 2);
    EXPECT_FALSE(PanelState().PendingControlWrite || PanelState().PendingCommandWrite ||
                 PanelState().PendingReadBack);
    // Up to the next pass's read, everything went over the held link.
    int reads = 0;
    for (const auto& l : after) {
        if (l == "OUT 2 02 89 02" && ++reads == 2) break;
        EXPECT_NE(l, "ATTACH") << "queued work uses the held link";
    }
}

TEST_F(CollectLoop, AFailedTransferEndsTheRunAndItsPassStoresNothing) {
    frmTSR63118& w = irCont(open());
    bool injected = false;
    run(w, 40, [&](int c) {
        if (c == 15 && !injected) {
            injected = true;
            backend->injectTimeOuts(1);
        }
    });
    EXPECT_EQ(PanelState().SampleCount, 15);
    EXPECT_EQ(PanelState().SampleBuf[15], 1) << "the failed pass stores nothing";
    EXPECT_GT(PanelState().SampleBuf[14], 0);
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_FALSE(w.cmdStopData->isVisible());
}

TEST_F(CollectLoop, StopDuringTheWaitStillReadsButNeitherTriggersNorCounts) {
    frmTSR63118& w = irCont(open());
    w.Chart->txtInterval->setText("20");
    // Stopped from the wait's yield once 12 samples are in (the run helper stops there).
    const auto recs = run(w, 12);
    EXPECT_EQ(PanelState().SampleCount, 12);
    EXPECT_EQ(w.lblLoop_Count->text(), " 2");
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    const auto req = requests();
    // 13 data reads: the last pass read and stored its sample.
    EXPECT_EQ(countOf(req, "OUT 2 02 89 02"), 13);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
}

TEST_F(CollectLoop, TerminateDoesNotEndACollection) {
    frmTSR63118& w = irCont(open());
    bool pressed = false;
    run(w, 25, [&](int c) {
        if (c == 5 && !pressed) {
            pressed = true;
            w.cmdAbort->click();
            EXPECT_TRUE(lnk::Shared().AbortRequested);
        }
    });
    EXPECT_EQ(PanelState().SampleCount, 25);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
}

TEST_F(CollectLoop, ThePinPollSamplesTheInterruptLineEveryPass) {
    frmTSR63118& w = irCont(open());
    w.ChkSampleInt->setValue(1);
    clearTrace();
    run(w, 12);
    const auto t = trace();
    const int reads = countOf(t, "OUT 2 02 89 02");
    EXPECT_EQ(countOf(t, "OUT 1 "), reads);
    EXPECT_EQ(countOf(t, "IN 129 "), reads);
    EXPECT_FALSE(PanelState().IntPinAsserted);
}

class CollectRanges : public CollectLoop {
protected:
    sim::Light light() const override { return {0, lightLevel, 0, 0}; }
    double lightLevel = 100;

    void setLight(double infrared) { chip->setScene(sim::Scene::fixed({0, infrared, 0, 0})); }
};

TEST_F(CollectRanges, SaturationStepsUpAndLowLightStepsDown) {
    frmTSR63118& w = irCont(open());
    w.OptGainMode.setValue(1, true);
    ASSERT_TRUE(PanelState().AutoGain);
    const uint8_t operation = chip->reg(0);

    // Range 1000 with 3000 lux of infrared: saturated. The sixth reading switches to 4000.
    setLight(3000);
    plot::Waveform().TraceColor = {255, 0, 0};
    run(w, 6);
    EXPECT_TRUE(w.OptGain.Value(1));
    EXPECT_EQ(chip->reg(1) & 0x03, 1);
    EXPECT_EQ(w.lblRange->text(), "Over Range Detected... Sensitivity set to : 4");
    EXPECT_FALSE(w.lblRange->isHidden());
    EXPECT_EQ(plot::Waveform().TraceColor.Blue, 255);
    EXPECT_EQ(plot::Waveform().TraceColor.Red, 0);

    // Range 16000 with 100 lux: low light, one step more sensitive.
    w.OptMeasure.setValue(6, true);
    w.OptGain.setValue(2, true);
    setLight(100);
    clearTrace();
    run(w, 6);
    EXPECT_TRUE(w.OptGain.Value(1));
    EXPECT_EQ(w.lblRange->text(), "Under Range Detected.. Sensitivity set to: 4");
    // The three Prox-IR pairs went out, and the chip is back in the user's operation.
    EXPECT_EQ(countOf(requests(), "OUT 2 00 89 00 6"), 3);
    (void)operation;
}

TEST_F(CollectRanges, TheChipIsBackInItsOperationAfterASwitch) {
    frmTSR63118& w = irCont(open());
    w.OptGainMode.setValue(1, true);
    setLight(3000);
    bool checked = false;
    run(w, 8, [&](int c) {
        // The pass after the switch: the chip runs IR Cont. again.
        if (c == 7 && !checked) {
            checked = true;
            EXPECT_EQ(chip->reg(0) & 0xE0, 0xC0);
        }
    });
    EXPECT_TRUE(checked);
}

TEST_F(CollectRanges, LuxReadingsAreTestedAsCounts) {
    frmTSR63118& w = open();
    w.OptMeasure.setValue(5, true);  // ALS Cont.: lux
    ASSERT_TRUE(PanelState().LuxMode);
    chip->setScene(sim::Scene::fixed({500, 0, 0, 0}));  // mid-scale at range 1000
    w.OptGainMode.setValue(1, true);
    run(w, 20);
    EXPECT_TRUE(w.OptGain.Value(0));
    EXPECT_TRUE(w.lblRange->isHidden());
}

TEST_F(CollectLoop, TheTransferRecordServesOneExchangeAtATime) {
    frmTSR63118& w = irCont(open());
    w.TimerIPol->setEnabled(true);
    QPushButton* rd = w.Frame2->cmdRDReg[4];
    ASSERT_NE(rd, nullptr);
    int clicks = 0, ticks = 0;
    bool fired = false;
    forms::SetYieldHook(nullptr);
    std::vector<PassRec> recs;
    bool stopped = false;
    forms::SetYieldHook([&] {
        if (stopped) return;
        const int c = PanelState().SampleCount;
        if (forms::TransferInFlight() && c == 12 && !fired) {
            fired = true;
            const QPoint at = rd->rect().center();
            QCoreApplication::postEvent(rd, new QMouseEvent(QEvent::MouseButtonPress, at, rd->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(
                rd, new QMouseEvent(QEvent::MouseButtonRelease, at, rd->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier));
            ticks += w.TimerIPol->Fire() ? 1 : 0;
        }
        if (!forms::TransferInFlight() && c >= 16) {
            stopped = true;
            w.cmdStopData_Click();
        }
    });
    QObject::connect(rd, &QPushButton::clicked, [&] { ++clicks; });
    clearTrace();
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    w.TimerIPol->setEnabled(false);
    ASSERT_TRUE(fired);
    EXPECT_EQ(ticks, 0) << "a tick waits while a transfer is on its way";
    EXPECT_EQ(clicks, 1) << "the click is delivered after the exchange";
    // Every request that asks for bytes is followed at once by its own reply.
    const auto io = i2c();
    for (size_t i = 0; i + 1 < io.size(); ++i) {
        if (io[i].rfind("OUT 2 0", 0) == 0 && io[i].substr(6, 2) != "00") {
            EXPECT_EQ(io[i + 1].rfind("IN 130", 0), 0u) << i << ": " << io[i];
        }
    }
    // The register read went out between two of the loop's exchanges.
    EXPECT_GE(find(io, "OUT 2 01 89 04"), 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(PanelState().SampleBuf[k], PanelState().SampleBuf[0]) << k;
}

TEST_F(CollectLoop, FiftyRestartsNestAndUnwindWithTheLinkClosed) {
    frmTSR63118& w = irCont(open());
    int restarts = 0;
    bool stopped = false;
    forms::SetYieldHook([&] {
        if (stopped || forms::TransferInFlight() || !lnk::Shared().CollectRunning) return;
        if (PanelState().SampleCount < 2) return;
        if (restarts < 50) {
            ++restarts;
            int enter = 13;
            w.Chart->txtInterval_KeyPress(enter);
            return;
        }
        stopped = true;
        w.cmdStopData_Click();
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    EXPECT_EQ(restarts, 50);
    EXPECT_EQ(panels::CollectDepth(), 0);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    // The window still works: a register read opens and closes the link.
    w.Read_Registers();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(i2c().back().rfind("IN 130", 0), 0u);
}

TEST_F(CollectLoop, TenThousandRestartsKeepOneRunAndOneFrameOnTheStack) {
    frmTSR63118& w = irCont(open());
    w.Chart->txtInterval->setText("0");
    constexpr int kRestarts = 10000;
    int restarts = 0, deepest = 0, sampling = 0;
    uintptr_t low = UINTPTR_MAX, high = 0;  // where the yield hook's frame lands on the stack
    bool stopped = false;
    forms::SetYieldHook([&] {
        const char here = 0;
        const auto at = reinterpret_cast<uintptr_t>(&here);
        low = std::min(low, at);
        high = std::max(high, at);
        deepest = std::max(deepest, panels::CollectDepth());
        if (stopped || forms::TransferInFlight() || !lnk::Shared().CollectRunning) return;
        if (PanelState().SampleCount < 1) return;
        if (restarts < kRestarts) {
            ++restarts;
            // Alternate the three restarting handlers a user reaches during a run.
            if (restarts % 2 == 0) {
                int enter = 13;
                w.Chart->txtInterval_KeyPress(enter);
            } else {
                w.OptTimeBase.setValue(w.OptTimeBase.Value(0) ? 1 : 0, true);
            }
            return;
        }
        stopped = true;
        sampling = PanelState().SampleCount;
        w.cmdStopData_Click();
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_EQ(restarts, kRestarts);
    EXPECT_EQ(deepest, 1);
    // Nested runs would take thousands of frames; the flag keeps the spread to one run's calls.
    EXPECT_LT(high - low, 64u * 1024u);
    EXPECT_GE(sampling, 1);
    EXPECT_EQ(panels::CollectDepth(), 0);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdStopData->isHidden());
    EXPECT_EQ(w.cmdCollectData->text(), "Collect Data Graphical Real Time Data");
}

TEST_F(CollectLoop, ARestartRunsTheStartSequenceOnTheHeldLink) {
    frmTSR63118& w = irCont(open());
    bool restarted = false, stopped = false;
    int opensUntilStop = -1;
    std::vector<std::string> untilStop;
    forms::SetYieldHook([&] {
        if (stopped || forms::TransferInFlight() || !lnk::Shared().CollectRunning) return;
        const int c = PanelState().SampleCount;
        if (!restarted && c >= 3) {
            restarted = true;
            clearTrace();
            int enter = 13;
            w.Chart->txtInterval_KeyPress(enter);
            return;
        }
        if (restarted && c >= 3) {
            stopped = true;
            opensUntilStop = opens();
            untilStop = requests();
            w.cmdStopData_Click();
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(restarted);
    // The new start wrote registers 0 and 1 again on the link the run held, then its passes
    // read from the start of a new store.
    EXPECT_EQ(opensUntilStop, 0);
    const int cmd = find(untilStop, "OUT 2 00 89 00");
    const int ctl = find(untilStop, "OUT 2 00 89 01");
    ASSERT_GE(cmd, 0);
    ASSERT_GT(ctl, cmd);
    EXPECT_EQ(countOf(untilStop, "OUT 2 00 89 00"), 1);
    EXPECT_EQ(countOf(untilStop, "OUT 2 00 89 01"), 1);
    EXPECT_EQ(countOf(untilStop, "OUT 2 02 89 02"), 3);
    EXPECT_GT(find(untilStop, "OUT 2 02 89 02"), ctl);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
}

TEST_F(CollectLoop, AStopRightAfterARestartEndsTheRun) {
    frmTSR63118& w = irCont(open());
    bool done = false;
    std::vector<std::string> atStop;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight() || !lnk::Shared().CollectRunning) return;
        if (done) {
            // Only a run that went on after the stop gets here: end it so the test can fail.
            if (PanelState().SampleCount >= 2) w.cmdStopData_Click();
            return;
        }
        if (PanelState().SampleCount < 3) return;
        done = true;
        clearTrace();
        int enter = 13;
        w.Chart->txtInterval_KeyPress(enter);
        // Stop before the interrupted pass has ended.
        w.cmdStopData_Click();
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(done);
    // No second start: no reading follows; what the trace holds is the end of the run.
    EXPECT_EQ(countOf(requests(), "OUT 2 02 89 02"), 0);
    EXPECT_EQ(w.OptMeasure.Value(0), true) << "the end of the run powered the chip down";
    EXPECT_EQ(panels::CollectDepth(), 0);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
}

TEST_F(CollectLoop, ACollectionDoesNotStartWhileTheSampleLoopHoldsTheLink) {
    frmTSR63118& w = irCont(open());
    bool tried = false;
    int depthInside = -1;
    clearTrace();
    sample(w, 5, [&](int c) {
        if (tried || c < 2) return;
        tried = true;
        // The interval box's Enter starts a collection; here the sample loop holds the link.
        int enter = 13;
        w.Chart->txtInterval_KeyPress(enter);
        depthInside = panels::CollectDepth();
    });
    ASSERT_TRUE(tried);
    EXPECT_EQ(depthInside, 0);
    EXPECT_TRUE(w.cmdStopData->isHidden());
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(countOf(requests(), "OUT 2 00 89 01"), 0) << "no collection start wrote register 1";
}

TEST_F(CollectLoop, ThePacingWaitKeepsTheMarginsItIsGiven) {
    struct Case {
        panels::PaceOptions pace;
        uint32_t endsBefore;  // ms before the deadline where the wait returns
    };
    // The wait belongs to a running collection: a cleared CollectRunning ends it at once.
    lnk::Shared().CollectRunning = true;
    for (const Case& c : std::vector<Case>{{{}, 3}, {{8, 8}, 8}, {{4, 0}, 0}}) {
        SCOPED_TRACE(c.pace.waitMarginMs * 100 + c.pace.sleepMarginMs);
        const uint32_t deadline = clock.nowMs() + 50;
        EXPECT_TRUE(panels::WaitForDeadline(deadline, c.pace));
        EXPECT_EQ(deadline - clock.nowMs(), c.endsBefore);
        // A deadline already within the margin returns at once, without a yield.
        EXPECT_FALSE(panels::WaitForDeadline(clock.nowMs() + uint32_t(c.pace.waitMarginMs), c.pace));
    }
    lnk::Shared().CollectRunning = false;
}

TEST_F(CollectLoop, ExitDuringALoopEndsItWithoutAnotherTransferThenEndsTheProgram) {
    struct Case {
        const char* loop;
        bool collect;
    };
    for (const Case& c : std::vector<Case>{{"collection", true}, {"sample loop", false}}) {
        SCOPED_TRACE(c.loop);
        frmTSR63118& w = irCont(open());
        size_t atExit = 0;
        bool exited = false, endedInside = true;
        auto onYield = [&](int count) {
            if (exited || count < 5) return;
            exited = true;
            atExit = requests().size();
            w.Command4_Click();
            // The loop is still further up the stack: the program ends only once it returned.
            endedInside = forms::EndRequested();
        };
        if (c.collect)
            run(w, 1000, onYield);
        else
            sample(w, 1000, onYield);
        ASSERT_TRUE(exited);
        EXPECT_FALSE(endedInside);
        EXPECT_EQ(requests().size(), atExit) << "no request after the Exit";
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_FALSE(lnk::Shared().KeepConnected);
        EXPECT_EQ(panels::CollectDepth() + panels::SampleDepth(), 0);
        EXPECT_TRUE(forms::EndRequested());
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(log().contains("Form will not close until USB Connection is closed"));
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

// Exit is still on show while a loop starts (the start's own writes yield before the loop
// hides it): pressed there, the loop must not take the link, wait out its interval or run a
// pass, and the program ends once the start has returned.
TEST_F(CollectLoop, ExitWhileALoopStartsEndsItBeforeItsFirstPass) {
    struct Case {
        const char* loop;
        bool collect;
        int opensAfterExit;  // the register writes of the start, each opening the link itself
    };
    for (const Case& c : std::vector<Case>{{"collection", true, 2}, {"sample loop", false, 1}}) {
        SCOPED_TRACE(c.loop);
        frmTSR63118& w = irCont(open());
        w.Chart->txtInterval->setText("60000");
        int paced = 0;
        panels::SetPaceProbe([&](const panels::PaceSample&) { ++paced; });
        clearTrace();
        bool exited = false, stopped = false;
        int opensAtExit = -1;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || panels::CollectDepth() + panels::SampleDepth() == 0) return;
            if (!exited && !w.Command4->isHidden()) {
                exited = true;
                opensAtExit = opens();
                w.Command4_Click();
            } else if (exited && !stopped && PanelState().SampleCount > 0) {
                stopped = true;  // a loop that lost the Exit would run on for ever
                w.cmdStopData_Click();
                w.cmdEndSampling_Click();
            }
        });
        if (c.collect)
            w.cmdCollectData->click();
        else
            w.cmdSample->click();
        forms::SetYieldHook(nullptr);
        panels::SetPaceProbe(nullptr);
        ASSERT_TRUE(exited);
        EXPECT_FALSE(stopped) << "the loop ran on after the Exit";
        EXPECT_EQ(paced, 0) << "no pacing wait after the Exit";
        EXPECT_EQ(countOf(requests(), "OUT 2 02 89"), 0) << "no reading after the Exit";
        EXPECT_EQ(opens() - opensAtExit, c.opensAfterExit) << "the loop took the link";
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_FALSE(lnk::Shared().KeepConnected);
        EXPECT_EQ(panels::CollectDepth() + panels::SampleDepth(), 0);
        EXPECT_TRUE(forms::EndRequested());
        EXPECT_FALSE(w.isVisible());
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_F(CollectLoop, AStopWhileNothingRunsLeavesLaterOptionChangesWritten) {
    frmTSR63118& w = irCont(open());
    w.cmdStopData->click();
    w.cmdEndSampling_Click();
    w.cmdAbort->click();
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    clearTrace();
    w.OptGain.setValue(3, true);
    EXPECT_FALSE(PanelState().WritePending);
    EXPECT_EQ(chip->reg(1) & 0x03, 3);
}

TEST(ChartRow, ScaleFormulaClampAndSpans) {
    EXPECT_EQ(panels::ChartRowFor(2048, 0, 4097), 152);
    EXPECT_EQ(panels::ClampChartRow(*panels::ChartRowFor(5000, 0, 4097)), 1);
    EXPECT_EQ(panels::ClampChartRow(*panels::ChartRowFor(-5, 0, 4097)), 304);
    EXPECT_EQ(panels::SignedChartRowFor(470, -100, 2149), 223);
    // A zero span keeps the last point instead of dividing by zero.
    EXPECT_EQ(panels::ChartRowFor(10, 100, 100), std::nullopt);
    EXPECT_EQ(panels::SignedChartRowFor(10, 0, 0), std::nullopt);
    // A negative span (minimum above maximum) is the same formula, upside down: the minimum at
    // the bottom, the maximum at the top, rows in between as far from them as on a normal scale.
    struct Case {
        int32_t reading, scaleMin, scaleMax;
        int32_t row;  // before the clamp
    };
    const Case inverted[] = {
        {200, 200, 100, 304}, {100, 200, 100, 0},   {150, 200, 100, 152},
        {175, 200, 100, 228}, {10, 200, 100, -274}, {250, 200, 100, 456},
        {2048, 4097, 0, 152}, {4097, 4097, 0, 304}, {0, 4097, 0, 0},
    };
    for (const Case& c : inverted) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(panels::ChartRowFor(c.reading, c.scaleMin, c.scaleMax), c.row);
        // The signed variant over the same span gives the same rows for a non-negative minimum.
        EXPECT_EQ(panels::SignedChartRowFor(c.reading, c.scaleMin, c.scaleMax - c.scaleMin), c.row);
    }
    EXPECT_EQ(panels::SignedChartRowFor(-50, -100, -200), 380);  // 304 - 50 * 304 / -200
    EXPECT_EQ(panels::ReadingHex(0x0A, 0x3F), "0A3F");
    EXPECT_EQ(panels::ReadingHex(0x00, 0x05), "0005");
}

// Scale Min above Scale Max, set with "Manual Re-Scale" while the run goes on: the run plots its
// readings upside down by the same formula, here mid-chart, not as a flat line at the top edge.
TEST_F(CollectLoop, AnInvertedScaleDrawsTheTraceUpsideDown) {
    frmTSR63118& w = irCont(open());
    std::vector<std::pair<int32_t, int32_t>> rows;  // reading, newest chart row, once rescaled
    int seen = 0;
    bool rescaled = false;
    run(w, 25, [&](int count) {
        if (count == seen) return;
        seen = count;
        if (rescaled) rows.emplace_back(PanelState().CurrentReading, plot::Waveform().PlotTrace[403]);
        if (count == 5 && !rescaled) {
            rescaled = true;
            ASSERT_TRUE(w.Chart->cmdScale->isEnabled());
            w.Chart->txtScale->setText("399");
            w.Chart->txtScaleMin->setText("600");
            w.Chart->cmdScale->click();
        }
    });
    ASSERT_GE(rows.size(), 10u);
    // The row of a pass shows at the next count; the last few all plot readings in 400..600
    // (the end of the run restores the scale, so the test holds it here).
    for (size_t k = rows.size() - 5; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        const int32_t reading = rows[k - 1].first;
        ASSERT_GT(reading, 400);
        ASSERT_LT(reading, 600);
        EXPECT_EQ(rows[k].second, panels::ClampChartRow(*panels::ChartRowFor(reading, 600, 400)));
    }
}

TEST_F(CollectLoop, AZeroSpanKeepsTheLastChartPoint) {
    frmTSR63118& w = irCont(open());
    plot::Waveform().ScaleMax = 0;
    plot::Waveform().ScaleMin = 0;
    w.Chart->txtScale->setText("0");
    run(w, 15);
    EXPECT_EQ(PanelState().SampleCount, 15);
    EXPECT_EQ(plot::Waveform().PlotTrace[403], 1);
}

}  // namespace
