// The TSR63101/2 window's reset, reads and loops on a fixed scene and the fake clock, through the
// sim trace: the timed reset (also with a sampling run started in its wait), the single read's
// decode, the sampling loop's order and delays, the paced collection, restarts, the loop-back
// test inside each loop, the chart controls, and Exit from every loop and wait.
#include "panels/common/collect_loop.h"
#include "panels/common/tool_windows.h"
#include "platform/forms/convert.h"
#include "plot/modwaveform_als.h"
#include "tsr63101_fixture.h"

namespace t101test {
namespace {

using Tsr63101Loops = Tsr63101Fixture;

// The integration timer's ticks on the fake clock: one per 25 ms while it is enabled.
struct Ticker {
    // Both references have to stay valid while a yield hook holds the ticker.
    frmTSR63101& w;
    platform::FakeClock& clock;
    // The fake time at which the next tick is due.
    uint32_t next = 0;
    void operator()() {
        // While the timer is off the due time moves along with the clock, so the first tick after
        // enabling comes a full period later and not at once.
        if (!w.Tmr_Integration->Enabled()) {
            next = clock.nowMs() + 25;
            return;
        }
        // One yield can move the clock across several periods. With a tick due at 25 and the clock
        // at 80 the timer fires three times, for 25, 50 and 75, and the next is due at 100.
        while (clock.nowMs() >= next) {
            // Advanced before the handler runs, so a yield inside the handler that calls the
            // ticker again does not find the same tick still due.
            next += 25;
            w.Tmr_Integration->Fire();
        }
    }
};

// The hook drives the timer, since nothing else fires it on the fake clock, and notes trace times
// and caption changes along the way.
TEST_F(Tsr63101Loops, ResetWritesReset_ThenDiode1_ASecondApart) {
    frmTSR63101& w = open();
    Ticker tick{w, clock};
    std::vector<QString> captions;
    timed.clear();
    seen = trace().size();
    watchClosedLink([&] {
        noteTimes();
        tick();
        // Stores a caption just when it differs from the last one, so the list shows the sequence
        // of captions and not one entry per yield.
        if (captions.empty() || captions.back() != w.cbReset->text()) captions.push_back(w.cbReset->text());
    });
    const uint32_t start = clock.nowMs();
    w.cbReset->click();
    const uint32_t end = clock.nowMs();
    const auto writes = timedLines("OUT 2 ");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].line, "OUT 2 00 88 0C 00");
    EXPECT_EQ(writes[1].line, "OUT 2 00 88 00 00");
    // 1025 ms is 41 ticks of 25 ms. The second write is followed by a wait of the same length,
    // which gives the 2050 ms for the whole reset below.
    EXPECT_NEAR(double(writes[1].ms - writes[0].ms), 1025, 40);
    EXPECT_NEAR(double(end - start), 2050, 80);
    EXPECT_EQ(captions.front(), "Resetting ADC");
    EXPECT_EQ(w.cbReset->text(), "Reset");
    // Row 2 is diode 1, whose mode byte is the 00 of the second write, so window, list and chip
    // have to agree.
    EXPECT_EQ(w.ModeIndex, 2);
    EXPECT_EQ(w.Lst63101_Mode->currentRow(), 2);
    EXPECT_TRUE(panels::PanelState().InternalTiming);
    EXPECT_FALSE(w.Tmr_Integration->Enabled());
    EXPECT_EQ(chip->mode(), 0x00);
    EXPECT_EQ(sentClosed, 0);
}

// A sampling run started in the first wait stops the timer the wait counts on; the wait still
// ends on its own time and the reset finishes once the run has returned.
TEST_F(Tsr63101Loops, ResetEndsAlsoWhenASamplingRunStoppedItsTimer) {
    frmTSR63101& w = open();
    Ticker tick{w, clock};
    bool started = false;
    int passesAtStop = -1;
    const uint32_t begin = clock.nowMs();
    watchClosedLink([&] {
        tick();
        if (forms::TransferInFlight()) return;
        // A wait that never ends: Exit ends it, so the test fails instead of hanging.
        if (clock.nowMs() - begin > 10000 && !panels::ExitPending()) w.CommandButton1->click();
        // Presses the button from inside the reset's wait, so the sampling loop runs to its end on
        // top of the waiting reset. The caption and the 200 ms make sure that the wait has really
        // begun.
        if (!started && w.cbReset->text() == "Resetting ADC" && panels::PanelState().ElapsedMs >= 200) {
            started = true;
            w.cmdSample->click();
        }
        // The depth shows that the sampling loop is running, so a count left from before cannot
        // trigger the stop. passesAtStop also serves as the flag that keeps the button from being
        // pressed again at later yields.
        if (panels::SampleDepth() > 0 && panels::PanelState().SampleCount >= 3 && passesAtStop < 0) {
            passesAtStop = panels::PanelState().SampleCount;
            w.cmdEndSampling->click();
        }
    });
    w.cbReset->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(w.cbReset->text(), "Reset");
    // The reset's second write has to come after all of the sampling run's traffic, which shows
    // that the reset was resumed and not dropped.
    EXPECT_EQ(requests().back(), "OUT 2 00 88 00 00");
    EXPECT_EQ(chip->mode(), 0x00);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(sentClosed, 0);
}

TEST_F(Tsr63101Loops, SingleReadDecodesTheReplyAndNeedsATrigger) {
    frmTSR63101& w = open();
    panels::ConsoleConnect();
    // No loop opens the link in this test, so it is opened by hand and marked as kept for the
    // calls that follow.
    lnk::Shared().KeepConnected = true;
    // Without a trigger before it the read stops at its text and sends nothing.
    w.Record_Triggered_Light_Count();
    EXPECT_EQ(w.txtADDec->text(), "No Trig");
    EXPECT_TRUE(requests().empty());

    w.ModeIndex = 2;
    w.Trig_TSR6310X();
    EXPECT_TRUE(panels::PanelState().Triggered);
    // Gives the model time to complete the conversion; a read too soon after the trigger returns
    // no count yet.
    clock.advanceMs(150);
    lnk::Shared().ReadCount = 3;  // a status byte of 3 in front of 0A 05
    clearTrace();
    const uint32_t asked = clock.nowMs();
    timed.clear();
    // The trace was just cleared, so timing starts at its first line.
    seen = 0;
    forms::SetYieldHook([&] { noteTimes(); });
    w.Record_Triggered_Light_Count();
    forms::SetYieldHook(nullptr);
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 03 89"});
    ASSERT_FALSE(timedLines("IN 130").empty());
    EXPECT_EQ(timedLines("IN 130")[0].line, "IN 130 03 0A 05 00");
    EXPECT_GE(timedLines("IN 130")[0].ms - asked, 100u);
    EXPECT_EQ(w.txtSampleByte[0]->text(), "3");
    EXPECT_EQ(w.txtSampleByte[1]->text(), "0A");
    EXPECT_EQ(w.txtSampleByte[2]->text(), "5");
    // The low byte comes first: 0x05 times 256 plus 0x0A is 1290, or 50A in hex. The leading
    // status byte of 3 is shown in its own box and takes no part in the value.
    EXPECT_EQ(w.txtADHex->text(), "50A");
    EXPECT_EQ(w.txtADDec->text(), "1290");
    EXPECT_EQ(w.txtReading->text(), " 1290");
    EXPECT_EQ(panels::PanelState().SampleBuf[panels::PanelState().SampleCount], 1290);
    // The read uses up the trigger, so another read needs a new one.
    EXPECT_FALSE(panels::PanelState().Triggered);
}

TEST_F(Tsr63101Loops, SamplingTriggersWaitsTheListPositionThenReads) {
    frmTSR63101& w = open();
    clickRow(w.Lst63101_Mode, 3);  // diode 2: 290
    std::vector<QString> counts;
    clearTrace();
    run(w.cmdSample, w.cmdEndSampling, 12, [&](int n) {
        // Skips the time before the first sample, when the label can still show an earlier text.
        if (n > 0 && (counts.empty() || counts.back() != w.lblLoop_Count->text()))
            counts.push_back(w.lblLoop_Count->text());
        EXPECT_TRUE(w.CommandButton1->isVisible());
    });
    const auto out = timedLines("OUT 2 ");
    // Twelve passes of one trigger and one read. The pass in which the stop lands may add more, so
    // this is a lower bound and the loop below looks at the first 24.
    ASSERT_GE(out.size(), 24u);
    for (size_t i = 0; i + 1 < 24; i += 2) {
        EXPECT_EQ(out[i].line, "OUT 2 00 88 04");
        // The first byte is the number of bytes to read and 89 is the read address of 0x44.
        EXPECT_EQ(out[i + 1].line, "OUT 2 02 89");
        EXPECT_EQ(out[i + 1].ms - out[i].ms, 8u) << "position 8 waits 8 ms, not the 40 it shows";
    }
    // The label shows the sample count less 10, so the first sample reads -9, the tenth 0 and the
    // eleventh 1.
    EXPECT_EQ(counts.front(), "-9");
    EXPECT_NE(std::find(counts.begin(), counts.end(), " 0"), counts.end());
    EXPECT_NE(std::find(counts.begin(), counts.end(), " 1"), counts.end());
    const auto& P = panels::PanelState();
    EXPECT_EQ(P.SampleBuf[0], 1);
    // The first read asks 8 ms after the first trigger: no conversion has completed yet.
    EXPECT_EQ(P.SampleBuf[1], 0);
    EXPECT_EQ(P.SampleBuf[2], 290);
    EXPECT_EQ(P.SampleBuf2[1], 1);
    EXPECT_EQ(w.txtReading->text(), " 290");
    // Twelve samples share one link; opening it for each pass would show here as more attachments.
    EXPECT_EQ(opens(), 1);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdSample->isVisible());
    EXPECT_TRUE(w.cbReset->isVisible());
    EXPECT_TRUE(w.frmTimeBase->isVisible());
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_FALSE(w.cmdEndSampling->isVisible());
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_EQ(sentClosed, 0);
}

TEST_F(Tsr63101Loops, CollectionReadsThenTriggersEveryInterval) {
    frmTSR63101& w = open();
    clickRow(w.Lst63101_Mode, 2);
    clearTrace();
    std::vector<QString> periods;
    bool exitShown = true;
    run(w.cmdCollectData, w.cmdStopData, 14, [&](int) {
        if (!w.txtTime1->text().isEmpty()) periods.push_back(w.txtTime1->text());
        // Combined over all yields, so a button that was hidden for just a moment is still noticed
        // at the end.
        exitShown = exitShown && w.CommandButton1->isVisible();
    });
    const auto out = timedLines("OUT 2 ");
    ASSERT_GE(out.size(), 28u);
    // The reverse of the sampling loop: here a pass reads the conversion started in the pass
    // before and then triggers the next one.
    for (size_t i = 0; i + 1 < 28; i += 2) {
        EXPECT_EQ(out[i].line, "OUT 2 02 89");
        EXPECT_EQ(out[i + 1].line, "OUT 2 00 88 00") << "the next conversion starts right after the read";
    }
    // Triggers stand at the odd places. Starting at 3 leaves out the first interval, and each step
    // compares a trigger with the one after it against the interval of 120 ms.
    for (size_t i = 3; i + 2 < 28; i += 2) {
        const uint32_t period = out[i + 2].ms - out[i].ms;
        EXPECT_GE(period, 112u);
        EXPECT_LE(period, 121u);
    }
    ASSERT_FALSE(periods.empty());
    // The last period is the stopped pass's, which Stop cut short: one from the middle.
    EXPECT_NEAR(forms::Val(periods[periods.size() / 2]), 120, 8);
    EXPECT_TRUE(exitShown);
    const auto& P = panels::PanelState();
    EXPECT_EQ(P.SampleBuf[2], 1290);
    EXPECT_EQ(w.txtReading->text(), " 1290");
    // The pass that finds the run stopped still counts, so the expected text is built from the
    // final count and not from 14: a count of 15 shows as 5.
    EXPECT_EQ(w.lblLoop_Count->text(), QString::number(P.SampleCount - 10).prepend(' '));
    EXPECT_TRUE(P.Triggered) << "the collection never reads with Record_Triggered_Light_Count";
    EXPECT_EQ(opens(), 1);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(w.cmdCollectData->text(), "Collect Data Graphical Real Time Data");
    EXPECT_TRUE(w.cmdSample->isEnabled());
    EXPECT_FALSE(w.cmdStopData->isVisible());
    EXPECT_EQ(sentClosed, 0);
}

TEST_F(Tsr63101Loops, TheExternalTimingStateReadsFourBytesAndTheCounter) {
    frmTSR63101& w = open();
    // The mode is set through the index and the handler directly, not through a click on the list.
    w.ModeIndex = 6;
    w.cmdSetMode_Click();
    run(w.cmdCollectData, w.cmdStopData, 12);
    // The mode write, then one trigger after each read, the stopped pass's included.
    EXPECT_EQ(lines("OUT 2 04 89").size() + 1, lines("OUT 2 00 88 00").size());
    // An internally timed run stores 1 in this buffer, as the sampling test shows, so 0 can be
    // told apart from it.
    EXPECT_EQ(panels::PanelState().SampleBuf2[3], 0) << "the counter comes from the reply";
    EXPECT_EQ(w.txtReading2->text(), " 0");
}

TEST_F(Tsr63101Loops, DiodeListAndTimeBaseRestartTheCollectionOnTheHeldLink) {
    struct Case {
        const char* what;
        std::function<void(frmTSR63101&)> act;
        const char* trigger;
    };
    const Case cases[] = {
        {"diode list", [](frmTSR63101& w) { clickRow(w.LstMode2, 1); }, "OUT 2 00 88 04"},
        {"time base", [](frmTSR63101& w) { w.OptTimeBase_Click(0); }, "OUT 2 00 88 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one test body, so windows and shared state are reset before each.
        forms::ResetRuntime();
        panels::ResetSharedState();
        frmTSR63101& w = open();
        clickRow(w.Lst63101_Mode, 2);
        clearTrace();
        bool acted = false;
        int depth = 0;
        int countAfter = -1;
        run(w.cmdCollectData, nullptr, 0, [&](int n) {
            // Keeps the deepest nesting seen; a restart that called the loop from within itself
            // would give 2.
            depth = std::max(depth, panels::CollectDepth());
            if (!acted && n >= 13) {
                acted = true;
                c.act(w);
                // The action may have changed the count, so the old n is not used any further in
                // this call.
                return;
            }
            // countAfter goes through three states: -1 until the restarted run has cleared the
            // count, 0 while it collects, then the count at which it is stopped. Without the
            // middle state the old run's 13 samples would pass for the new run's 12.
            if (acted && countAfter < 0 && n == 0) countAfter = 0;
            if (acted && countAfter == 0 && n >= 12) {
                countAfter = n;
                stopOnce(w.cmdStopData);
            }
        });
        EXPECT_TRUE(acted);
        EXPECT_EQ(countAfter, 12) << "the new run starts from fresh samples";
        EXPECT_EQ(depth, 1) << "the restart does not nest";
        EXPECT_EQ(opens(), 1) << "one link for both runs";
        // The last write carries the mode byte in force after the restart: 04 for the diode chosen
        // in the list, and still 00 when just the time base changed.
        EXPECT_EQ(lines("OUT 2 00 88").back(), c.trigger);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_EQ(sentClosed, 0);
    }
}

TEST_F(Tsr63101Loops, LoopBackTestDuringEachLoopKeepsTheLoopAndItsLink) {
    for (bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "collection" : "sampling");
        forms::ResetRuntime();
        panels::ResetSharedState();
        frmTSR63101& w = open();
        clickRow(w.Lst63101_Mode, 2);
        clearTrace();
        bool tested = false;
        bool heldAfter = false;
        QPushButton* start = collect ? w.cmdCollectData : w.cmdSample;
        QPushButton* stop = collect ? w.cmdStopData : w.cmdEndSampling;
        run(start, nullptr, 0, [&](int n) {
            if (!tested && n >= 3) {
                tested = true;
                // The click runs the complete loop-back test inside the loop's yield, and the loop
                // goes on when it returns.
                w.OptMode[2]->click();
                // Taken right after the test, because the end of the loop closes the link in any
                // case and would hide an early close.
                heldAfter = lnk::Link().UsbOpened && lnk::Shared().KeepConnected;
                return;
            }
            // Five more samples than at the time of the test show that the loop really continued.
            if (tested && n >= 8) stopOnce(stop);
        });
        EXPECT_TRUE(tested);
        EXPECT_TRUE(heldAfter);
        EXPECT_EQ(w.LblCommTest->text(), "Good");
        EXPECT_GE(panels::PanelState().SampleCount, 8) << "the loop went on after the test";
        EXPECT_EQ(lines("ATTACH").size(), 1u) << "the test and the LEDs' exchange use the run's link";
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_EQ(sentClosed, 0);
    }
}

TEST_F(Tsr63101Loops, ChartControlsInsideTheSamplingLoopOnlyRelabel) {
    frmTSR63101& w = open();
    bool done = false;
    run(w.cmdSample, nullptr, 0, [&](int n) {
        if (!done && n >= 2) {
            done = true;
            w.txtScale->setText(QStringLiteral("3000"));
            w.cmdScale->click();
            typeAndEnter(w.txtInterval, QStringLiteral("200"));
            // With no loop running, Enter in this box starts a collection. During sampling it must
            // not, as two loops would then share the link.
            EXPECT_EQ(panels::CollectDepth(), 0);
            return;
        }
        if (done && n >= 4) stopOnce(w.cmdEndSampling);
    });
    EXPECT_EQ(plot::Waveform().ScaleMax, 3000);
    EXPECT_EQ(panels::PanelState().ValueLabels[10], "3000");
    // The last label stands for 400 intervals: 400 times 200 ms is 80 seconds.
    EXPECT_EQ(panels::PanelState().TimeLabels[10], "80.00");
    EXPECT_GE(panels::PanelState().SampleCount, 4);
    EXPECT_EQ(sentClosed, 0);
}

TEST_F(Tsr63101Loops, ScaleRefusesZeroOrLessAndClampsTheRow) {
    frmTSR63101& w = open();
    // Zero, a negative number and text that is no number have to be refused alike.
    for (const char* bad : {"0", "-50", "abc"}) {
        SCOPED_TRACE(bad);
        clearTrace();
        w.txtScale->setText(QString::fromLatin1(bad));
        // Cleared for each value so that exactly one prompt can be expected.
        dialogs.clear();
        w.cmdScale->click();
        // Refused with its reason; the box keeps what was typed.
        EXPECT_EQ(dialogs.prompts().size(), 1u);
        EXPECT_EQ(w.txtScale->text(), QString::fromLatin1(bad));
        EXPECT_EQ(plot::Waveform().ScaleMax, 15000);
        EXPECT_EQ(opens(), 0) << "nothing starts";
    }
    // A count above full scale is drawn at the top row.
    clickRow(w.Lst63101_Mode, 2);
    // Lower than the 1290 that diode 1 reads on this scene, so each finished conversion lies above
    // full scale.
    w.txtScale->setText(QStringLiteral("1000"));
    bool scaled = false;
    std::vector<int> rows;
    // The scale button serves as the start button here, because accepting a scale starts a
    // collection.
    run(w.cmdScale, nullptr, 0, [&](int n) {
        scaled = true;
        // Leaves out the early yields, when the newest column may not hold a measured count yet.
        if (n > 1) rows.push_back(plot::Waveform().PlotTrace[plot::kNewestColumn]);
        if (n >= 12 && lnk::Shared().CollectRunning) stopOnce(w.cmdStopData);
    });
    ASSERT_TRUE(scaled);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), 1);
}

TEST_F(Tsr63101Loops, AutomaticReScaleFromTheNewestCountAndItsLimits) {
    frmTSR63101& w = open();
    auto& P = panels::PanelState();
    // The buffer is filled by hand, so the limit on the number of samples can be tested without a
    // run.
    P.SampleCount = 15;
    P.SampleBuf[14] = 1290;
    w.cmdAutoScale->click();
    EXPECT_EQ(w.txtScale->text(), "15000") << "15 samples are not enough";
    // Sixteen samples are enough, but a newest count of zero or one that is too large leaves the
    // scale as it was. The newest sample sits at the count less one, here index 15.
    for (int newest : {0, 50000}) {
        P.SampleCount = 16;
        P.SampleBuf[15] = newest;
        w.cmdAutoScale->click();
        EXPECT_EQ(w.txtScale->text(), "15000") << newest;
    }
    clickRow(w.Lst63101_Mode, 2);
    P.SampleCount = 16;
    P.SampleBuf[15] = 1290;
    bool ran = false;
    run(w.cmdAutoScale, nullptr, 0, [&](int n) {
        ran = true;
        if (n >= 11 && lnk::Shared().CollectRunning) stopOnce(w.cmdStopData);
    });
    EXPECT_TRUE(ran) << "the re-scale starts a collection";
    // The new scale is the newest count plus 15 percent: 1290 times 1.15 is 1483.5, which the plot
    // takes as the whole number 1484.
    EXPECT_EQ(w.txtScale->text(), " 1483.5");
    EXPECT_EQ(plot::Waveform().ScaleMax, 1484);
}

TEST_F(Tsr63101Loops, EnterInTheIntervalBoxStartsACollectionInSeconds) {
    frmTSR63101& w = open();
    bool ran = false;
    // The run starts from a key and not from a button, so the fixture's run() cannot be used and
    // its preparations are repeated here.
    stopClicked = false;
    w.txtInterval->setText(QStringLiteral("50"));
    timed.clear();
    seen = trace().size();
    watchClosedLink([&] {
        noteTimes();
        if (forms::TransferInFlight()) return;
        ran = ran || lnk::Shared().CollectRunning;
        // The count may be left from before, so the stop also waits until the collection is marked
        // as running.
        if (panels::PanelState().SampleCount >= 12 && lnk::Shared().CollectRunning) stopOnce(w.cmdStopData);
    });
    typeKey(w.txtInterval, Qt::Key_Return, QStringLiteral("\r"));
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(panels::PanelState().SampleIntervalMs, 50);
    // 400 intervals of 50 ms are 20 seconds.
    EXPECT_EQ(panels::PanelState().TimeLabels[10], "20.00");
    // No diode was chosen, so the triggers carry the power-down byte 8C.
    const auto trig = timedLines("OUT 2 00 88 8C");
    ASSERT_GE(trig.size(), 6u);
    // Compares two later triggers, after the start of the run has settled; the check above makes
    // sure that index 5 exists.
    EXPECT_NEAR(double(trig[5].ms - trig[4].ms), 50, 8);
}

// Exit pressed in the middle of each loop and wait: the program ends with the link closed and
// nothing more goes to the chip.
TEST_F(Tsr63101Loops, ExitDuringEachLoopOrWaitEndsTheProgramWithTheLinkClosed) {
    // start begins the activity and returns when it has ended; ready is asked at the yields and
    // says when the activity is far enough along for Exit to land in its middle.
    struct Case {
        const char* what;
        std::function<void(frmTSR63101&)> start;
        std::function<bool(frmTSR63101&)> ready;
    };
    const Case cases[] = {
        {"sampling", [](frmTSR63101& w) { w.cmdSample->click(); },
         [](frmTSR63101&) { return panels::PanelState().SampleCount >= 3; }},
        {"collection", [](frmTSR63101& w) { w.cmdCollectData->click(); },
         [](frmTSR63101&) { return panels::PanelState().SampleCount >= 3; }},
        {"reset wait", [](frmTSR63101& w) { w.cbReset->click(); },
         [](frmTSR63101&) { return panels::PanelState().ElapsedMs >= 300; }},
        {"loop-back test", [](frmTSR63101& w) { w.OptMode[2]->click(); },
         [](frmTSR63101&) { return lines("OUT 2 00 88 A5").size() >= 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forms::ResetRuntime();
        panels::ResetSharedState();
        // The case before ended with an Exit, and its pending flag would otherwise end the next
        // activity at once.
        panels::ResetExitPending();
        frmTSR63101& w = open();
        // The reset case needs the ticks for its elapsed time to grow; the other cases run with
        // the same hook.
        Ticker tick{w, clock};
        size_t atExit = 0;
        bool exited = false;
        watchClosedLink([&] {
            tick();
            // Exit is pressed once and between transfers, since a yield can also come from inside
            // one.
            if (exited || forms::TransferInFlight() || !c.ready(w)) return;
            exited = true;
            // Counted before the click, so a request sent by the exit steps themselves would also
            // show as a difference.
            atExit = requests().size();
            w.CommandButton1->click();
        });
        c.start(w);
        forms::SetYieldHook(nullptr);
        EXPECT_TRUE(exited);
        EXPECT_TRUE(forms::EndRequested());
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_EQ(requests().size(), atExit) << "nothing sent after the Exit";
        EXPECT_EQ(sentClosed, 0);
    }
}

// Stands in for a TSR63113 window that another part of the program loaded.
class StandIn : public forms::Form {
public:
    // The lookup by name matches the object name, so this form is found as if it were the real
    // window.
    StandIn() { setObjectName(QStringLiteral("frmTSR63113")); }
};

TEST_F(Tsr63101Loops, ExitUnloadsTheTsr63113WindowWhenLoadedAndNeverCreatesIt) {
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "TSR63113 window loaded" : "not loaded");
        forms::ResetRuntime();
        panels::ResetSharedState();
        // Asking for the default instance loads it, and hiding it leaves it loaded but out of
        // sight.
        if (loaded) forms::Default<StandIn>().Hide();
        frmTSR63101& w = open();
        frmI2C_General::Default().cmdUSBConnect_Click();  // a link left open by hand
        w.CommandButton1->click();
        EXPECT_TRUE(forms::EndRequested());
        EXPECT_FALSE(forms::IsLoaded<frmTSR63101>());
        EXPECT_FALSE(forms::IsLoaded<StandIn>());
        EXPECT_EQ(forms::FindLoadedForm(QStringLiteral("frmTSR63113")), nullptr);
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
}

TEST_F(Tsr63101Loops, UnloadReleasesAKitStillHeld) {
    frmTSR63101& w = open();
    frmI2C_General::Default().cmdUSBConnect_Click();
    // Makes sure that there is an open link to release; otherwise the check after the unload would
    // prove nothing.
    ASSERT_GT(lnk::Link().DriverHandle, 0);
    w.Unload();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    // A released kit: a transfer goes nowhere.
    clearTrace();
    lnk::Send(lnk::TransferKind::Quick, 2, {0, 0x88, 0});
    EXPECT_TRUE(requests().empty());
}

TEST_F(Tsr63101Loops, AFailedTransferEndsACollectionAndTheSamplingLoop) {
    for (bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "collection" : "sampling");
        forms::ResetRuntime();
        panels::ResetSharedState();
        frmTSR63101& w = open();
        clickRow(w.Lst63101_Mode, 2);
        bool failed = false;
        int after = -1;
        run(collect ? w.cmdCollectData : w.cmdSample, nullptr, 0, [&](int n) {
            if (!failed && n >= 3) {
                failed = true;
                // Makes one transfer time out. A loop that tolerated it would go on with good
                // transfers and show itself by a growing count.
                backend->injectTimeOuts(1);
                after = n;
                return;
            }
            // A sampling loop that survives the failure is stopped after three more samples, which
            // is past the limit of one checked below, so the test fails instead of hanging.
            if (!collect && failed && n >= after + 3) stopOnce(w.cmdEndSampling);
        });
        EXPECT_TRUE(failed);
        EXPECT_LE(panels::PanelState().SampleCount, after + 1) << "the run ended at the failed pass";
        EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_EQ(sentClosed, 0);
    }
}

}  // namespace
}  // namespace t101test

namespace t101test {
namespace {

// A loop button pressed while the loop-back test waits for its echo: no loop starts (its end
// would close the link under the test), the test's trigger and read go out on an open link,
// and the verdict is the chip's.
TEST_F(Tsr63101Loops, ALoopStartedDuringTheLoopBackTestLeavesTheTestItsLink) {
    for (bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "collection" : "sampling");
        forms::ResetRuntime();
        panels::ResetSharedState();
        frmTSR63101& w = open();
        QPushButton* start = collect ? w.cmdCollectData : w.cmdSample;
        QPushButton* stop = collect ? w.cmdStopData : w.cmdEndSampling;
        bool started = false;
        stopClicked = false;
        watchClosedLink([&] {
            if (forms::TransferInFlight()) return;
            // The first A5 write shows that the loop-back test is under way, so the button is
            // pressed in its middle.
            if (!started && !lines("OUT 2 00 88 A5").empty()) {
                started = true;
                // Set to zero so that a count of three below can come from nothing but a loop that
                // wrongly started, which is then stopped.
                panels::PanelState().SampleCount = 0;
                start->click();
                return;
            }
            if (started && panels::PanelState().SampleCount >= 3) stopOnce(stop);
        });
        w.OptMode[2]->click();
        forms::SetYieldHook(nullptr);
        EXPECT_TRUE(started);
        EXPECT_EQ(sentClosed, 0);
        EXPECT_EQ(lines("OUT 2 00 88 A5").size(), 3u) << "the mode write and the test's two triggers";
        EXPECT_EQ(w.LblCommTest->text(), "Good");
        EXPECT_TRUE(start->isEnabled());
        EXPECT_FALSE(lnk::Link().UsbOpened);
        // The test took the link for itself, so neither the link nor the wish to keep it may
        // outlast the test.
        EXPECT_FALSE(lnk::Shared().KeepConnected);
    }
}

}  // namespace
}  // namespace t101test

namespace t101test {
namespace {

// The adapter pulled out during each loop, then plugged in again: the loop ends or is stopped
// without a hang, the link is given back, and the next collection reads the chip again.
TEST_F(Tsr63101Loops, AnAdapterPulledDuringALoopAndPluggedBackWorksAgain) {
    for (bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "collection" : "sampling");
        forms::ResetRuntime();
        panels::ResetSharedState();
        // The second pass must not depend on the state in which the first left the adapter.
        backend->plugIn();
        frmTSR63101& w = open();
        clickRow(w.Lst63101_Mode, 2);
        QPushButton* start = collect ? w.cmdCollectData : w.cmdSample;
        QPushButton* stop = collect ? w.cmdStopData : w.cmdEndSampling;
        bool pulled = false;
        const uint32_t begin = clock.nowMs();
        run(start, nullptr, 0, [&](int n) {
            if (!pulled && n >= 3) {
                pulled = true;
                backend->unplug();
                return;
            }
            // Uses the time and not the sample count, because without an adapter the count may no
            // longer grow.
            if (pulled && clock.nowMs() - begin > 3000) stopOnce(stop);
        });
        EXPECT_TRUE(pulled);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_FALSE(lnk::Shared().KeepConnected);
        EXPECT_TRUE(w.cmdCollectData->isEnabled());

        backend->plugIn();
        clearTrace();
        // A plain collection in both passes; its stop waits for a count of zero first, so the five
        // samples are new ones and not those from before the unplugging.
        run(w.cmdCollectData, w.cmdStopData, 5);
        EXPECT_GE(panels::PanelState().SampleCount, 5);
        EXPECT_EQ(w.txtReading->text(), " 1290");
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
}

}  // namespace
}  // namespace t101test

namespace t101test {
namespace {

// The window closed from its title bar in the middle of each loop: as with Exit, the loop ends
// at its next check with nothing more sent, the link is closed and the program ends.
TEST_F(Tsr63101Loops, ClosingTheWindowDuringALoopEndsItLikeExit) {
    for (bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "collection" : "sampling");
        forms::ResetRuntime();
        panels::ResetSharedState();
        panels::ResetExitPending();
        frmTSR63101& w = open();
        clickRow(w.Lst63101_Mode, 2);
        QPushButton* stop = collect ? w.cmdStopData : w.cmdEndSampling;
        bool closed = false;
        size_t atClose = 0;
        uint32_t closedAt = 0;
        run(collect ? w.cmdCollectData : w.cmdSample, nullptr, 0, [&](int n) {
            if (!closed && n >= 3) {
                closed = true;
                // Taken before the close, so traffic caused by closing would count as well.
                atClose = requests().size();
                closedAt = clock.nowMs();
                w.close();
                return;
            }
            // A loop the close did not end is stopped, so the test fails instead of hanging.
            if (closed && clock.nowMs() - closedAt > 3000) stopOnce(stop);
        });
        EXPECT_TRUE(closed);
        // The stop button is pressed just by the fallback in the hook, so a set flag means that
        // the loop outlived its window by more than 3 seconds.
        EXPECT_FALSE(stopClicked) << "the loop ran on behind a closed window";
        EXPECT_EQ(requests().size(), atClose) << "nothing sent after the close";
        EXPECT_TRUE(forms::EndRequested());
        EXPECT_FALSE(forms::IsLoaded<frmTSR63101>());
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_EQ(sentClosed, 0);
    }
}

}  // namespace
}  // namespace t101test

namespace t101test {
namespace {

// Exit pressed twice in a collection (the second press lands while the first waits for the
// run to end): the program ends once, with the link closed and nothing sent after the first.
TEST_F(Tsr63101Loops, ExitPressedTwiceDuringACollectionEndsTheProgramOnce) {
    frmTSR63101& w = open();
    clickRow(w.Lst63101_Mode, 2);
    int presses = 0;
    size_t atExit = 0;
    run(w.cmdCollectData, nullptr, 0, [&](int n) {
        if (n < 3 || presses >= 2) return;
        // The counter goes up before the click because the click itself yields and enters this
        // hook again. The second press then comes from inside the first, and the limit of two
        // keeps it from going deeper. The request count is taken at the first press alone, so
        // anything sent between the two presses would be noticed.
        if (presses++ == 0) atExit = requests().size();
        w.CommandButton1->click();
    });
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(forms::IsLoaded<frmTSR63101>());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(requests().size(), atExit);
    EXPECT_EQ(sentClosed, 0);
}

}  // namespace
}  // namespace t101test
