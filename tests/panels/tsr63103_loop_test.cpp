// The TSR63103/4 window's sampling loop and paced collection on the fake clock: refusals,
// pauses, the requests of each pass, the pin poll, the interval, the reset at the start, the
// order of queued work, restarts and stops, and work queued around the loops.
#include <QMouseEvent>
#include <algorithm>

#include "lightonly_fixture.h"
#include "panels/common/collect_loop.h"
#include "panels/lightonly/lightonly_protocol.h"
#include "plot/modwaveform_als.h"

namespace lotest {
namespace {

using Lines = std::vector<std::string>;

// The loops' helpers on either fixture: the window opened with its chip out of reset and its
// first results in, the data reads of the trace and their times, the requests at the addresses
// of the window's chip.
template <class Base>
class LoopHelpers : public Base {
protected:
    // Builds and recognises requests with the addresses of the chip under test, so one test body
    // serves both windows. The base depends on a template parameter, hence the this-> here and in
    // the methods below.
    const At at{this->chipTable()};

    // Returns whatever window type the base fixture opens. The trace is cleared last, so the
    // enabling write and its read-back do not count in a test's requests, and the 200 ms of fake
    // time leave results ready for the first pass.
    auto& openEnabled() {
        auto& w = this->open();
        w.cmdSetCommand->click();  // the chip leaves reset
        this->clock.sleepMs(200);  // and has its first results
        this->clearTrace();
        return w;
    }
    Lines dataReads() const {
        Lines out;
        for (const std::string& l : Base::requests())
            if (at.isDataRead(l)) out.push_back(l);
        return out;
    }
    // Takes the times from the timed trace, not from requests(), so a test calls startTiming()
    // before its run and noteTimes() from the run's callback.
    std::vector<uint32_t> dataReadTimes() const {
        std::vector<uint32_t> out;
        for (const auto& t : this->timed)
            if (at.isDataRead(t.line)) out.push_back(t.ms);
        return out;
    }
};

class Tsr63103Loops : public LoopHelpers<LightOnlyFixture> {
protected:
    // Sends the release alone, without a press, and synchronously: the widget's handler has run by
    // the time this returns, even from inside a yield hook.
    static void release(QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
};

// What holds for both light-only windows.
class LightOnlyLoops : public LoopHelpers<LightOnlyWindows> {};

TEST_P(LightOnlyLoops, BothLoopsRefuseAnAdcInResetOrPoweredDown) {
    panels::lo::LightOnlyWindow& w = open();
    // The reset bit is looked at first. 00 and 7F both have bit 7 clear, and 7F gets the reset
    // message although its power-down bit 6 is set too. C0 has both bits set, which leaves the
    // power-down as the reason.
    const struct {
        const char* r0;
        const char* message;
    } cases[] = {{"00", "Device Reset Control bit is active"},
                 {"7F", "Device Reset Control bit is active"},
                 {"C0", "Device ADC Core Power Down Control bit is active"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r0);
        typeAndEnter(w.txtRegHex[0], QString::fromLatin1(c.r0));
        // Cleared after the register was typed in, because that entry sends a write of its own and
        // the trace must be empty after the refusal.
        clearTrace();
        dialogs.clear();
        const QString status = w.Label18->text();
        w.cmdSample->click();
        EXPECT_EQ(dialogs.prompts(), std::vector<QString>{QString::fromLatin1(c.message)});
        EXPECT_TRUE(trace().empty()) << "no link, no request";
        EXPECT_EQ(w.Label18->text(), status);
        EXPECT_TRUE(w.cmdSample->isVisibleTo(&w));
        EXPECT_TRUE(w.Command4->isVisibleTo(&w));
    }
}

TEST_F(Tsr63103Loops, SamplingPassesReadTwiceAndPauseTheListPosition) {
    frmTSR63103& w = openEnabled();
    // The pause is the list position in milliseconds, not the number shown there: item 8 reads 40
    // and pauses 8 ms.
    const struct {
        int item;
        uint32_t pauseMs;
    } cases[] = {{0, 0}, {8, 8}, {100, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.item));
        w.CboIntTime[5]->setCurrentIndex(c.item);
        clearTrace();
        startTiming();
        QString firstCount;
        sample(w, 3, [&](int n) {
            noteTimes();
            if (n == 1 && firstCount.isEmpty()) firstCount = w.lblLoop_Count->text();
        });
        // The first run's first data read asks for the two bytes of internal timing; "Read Lux"
        // leaves 4, which every later read carries over, into the next run too.
        const std::string first = c.item == 0 ? at.read("02", "04") : at.read("04", "04");
        // Three passes of two reads make six. A request carries the byte count and then the start
        // register, so "04", "04" is four bytes from register 4.
        EXPECT_EQ(dataReads(), (Lines{first, at.read("04", "04"), at.read("04", "04"), at.read("04", "04"),
                                      at.read("04", "04"), at.read("04", "04")}));
        EXPECT_EQ(requests().size(), 6u) << "internal timing: the trigger sends nothing";
        EXPECT_EQ(opens(), 1) << "the loop holds one link";
        EXPECT_FALSE(lnk::Link().UsbOpened);
        const auto t = dataReadTimes();
        ASSERT_EQ(t.size(), 6u);
        // Reads come in pairs, so 0, 2 and 4 are the first of their passes. The exchanges take no
        // time on the fake clock, which leaves exactly the pause between them.
        EXPECT_EQ(t[2] - t[0], c.pauseMs);
        EXPECT_EQ(t[4] - t[2], c.pauseMs);
        EXPECT_EQ(firstCount, "-9");
        // The count shown runs ten behind the passes: -9 after the first, -7 after the third.
        EXPECT_EQ(w.lblLoop_Count->text(), "-7");
        EXPECT_EQ(w.txtReading->text(), " 32768");
        // 32768 is hex 8000, so the box of its high byte shows 80.
        EXPECT_EQ(w.txtRegRd[5]->text(), "80");
        EXPECT_TRUE(w.cmdSample->isVisibleTo(&w));
        EXPECT_FALSE(w.cmdEndSampling->isVisibleTo(&w));
        EXPECT_TRUE(w.cbReset->isVisibleTo(&w));
        EXPECT_TRUE(w.cmdCollectData->isEnabled());
        EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    }
}

TEST_F(Tsr63103Loops, AStopInThePauseLetsThePassRecordAndServeItsQueue) {
    frmTSR63103& w = openEnabled();
    w.CboIntTime[5]->setCurrentIndex(100);
    // Item 100 pauses 100 ms a pass, so the second pause ends 200 ms after this moment. The hook
    // compares against it to stop between that pause and the pass's reads.
    const uint32_t t0 = clock.nowMs();
    bool stopped = false;
    forms::SetYieldHook([&] {
        // The hook also runs while a transfer is under way; acting then would catch the loop at a
        // different point from the one tested.
        if (stopped || forms::TransferInFlight()) return;
        // Pass 2's pause has ended; its count is not yet taken.
        if (panels::PanelState().SampleCount == 1 && clock.nowMs() - t0 >= 200) {
            // Set before the clicks, so that a yield from inside them cannot act a second time.
            stopped = true;
            w.cmdEndSampling->click();
            w.OptGain[1]->click();  // queued: the loop still holds the adapter
        }
    });
    w.cmdSample->click();
    forms::SetYieldHook(nullptr);
    // The stop does not cut the pass short: its sample is still recorded, giving 2 and not 1.
    EXPECT_EQ(panels::PanelState().SampleCount, 2);
    // The write is served after the pass's two reads; its read-back, queued while the stop
    // request stood, once the loop has ended.
    EXPECT_EQ(requests(),
              (Lines{at.read("02", "04"), at.read("04", "04"), at.read("04", "04"), at.read("04", "04"),
                     at.write("01 04"), at.read("02", "02"), at.read("02", "00")}));
    // The range sits in bits 2 and 3 of R1, so option 1 is stored as 04.
    EXPECT_EQ(chip->reg(1), 0x04);
}

TEST_F(Tsr63103Loops, CollectionPollsThePinFirstAndReadsBeforeAnyTrigger) {
    frmTSR63103& w = openEnabled();
    w.ChkIpol->click();
    ASSERT_TRUE(w.TimerIPol->Enabled());
    bool timerOffDuringRun = false;
    QString captionDuringRun;
    collect(w, 4, [&](int) {
        // Looked at only while the run is on, because the callback can also come at a yield
        // outside it, where timer and caption have their idle state.
        if (lnk::Shared().CollectRunning) {
            timerOffDuringRun = !w.TimerIPol->Enabled();
            captionDuringRun = w.ChkIpol->text();
        }
    });
    const Lines out = lines("OUT ");
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "OUT 1 00 00 00 00 02");
    EXPECT_EQ(out[1], at.read("02", "04"));
    // Collection makes one data read a pass where the sampling loop makes two, so pin samples and
    // data reads must be equal in number.
    EXPECT_EQ(lines("OUT 1 ").size(), dataReads().size()) << "one pin sample per pass";
    EXPECT_EQ(requests(), dataReads()) << "internal timing: no trigger command";
    EXPECT_EQ(opens(), 1);
    EXPECT_TRUE(timerOffDuringRun);
    EXPECT_EQ(captionDuringRun, "Polling via External INT Pin");
    EXPECT_TRUE(w.TimerIPol->Enabled());
    // The caption after a run is not the one a plain click on the box gives, "Polling INT Via
    // Register"; a test that compares it has to know whether a run came before.
    EXPECT_EQ(w.ChkIpol->text(), "Polling INT Via Reg b001 Bit h20");
    EXPECT_EQ(w.cmdCollectData->text(), "Collect Data Graphical Real Time Data");
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
    EXPECT_TRUE(w.Command4->isVisibleTo(&w));
    EXPECT_FALSE(w.cmdStopData->isVisibleTo(&w));
    EXPECT_FALSE(lnk::Link().UsbOpened);
    // The first ten samples are stored, not drawn: the count shows from the eleventh.
    EXPECT_EQ(w.lblLoop_Count->text(), "");
    // The sample is in the buffer although no count has been shown yet.
    EXPECT_EQ(panels::PanelState().SampleBuf[0], 32768);
}

TEST_P(LightOnlyLoops, TheIntervalIsReadOnceARun) {
    auto& w = openEnabled();
    startTiming();
    collect(w, 6, [&](int n) {
        noteTimes();
        // setText() raises no Enter, so the handler that restarts the run stays out of it. A loop
        // that read the box again on each pass would leave the 97 ms spacing from here on and fail
        // the check below.
        if (n == 2) w.txtInterval->setText(QStringLiteral("10"));  // typed, no Enter
    });
    const auto t = dataReadTimes();
    // Also keeps t.size() - 2 below from wrapping round on a short list.
    ASSERT_GE(t.size(), 6u);
    // The last read follows the Stop, which ends its pass's wait at once.
    for (size_t i = 1; i + 1 < t.size(); ++i) EXPECT_EQ(t[i] - t[i - 1], 97u) << i;
    EXPECT_LE(t.back() - t[t.size() - 2], 97u);
    // The time shown is the measured spacing, 97 ms for an interval of 100, with a leading blank
    // that is part of the text.
    EXPECT_EQ(w.txtTime1->text(), " 97");
}

LUXBENCH_LIGHTONLY_WINDOWS(LightOnlyLoops);

// Here collection differs from cmdSample, which answers the same R0 = 00 with a prompt and sends
// nothing.
TEST_F(Tsr63103Loops, AStartWithTheAdcInResetResetsTheChipFirst) {
    frmTSR63103& w = open();
    typeAndEnter(w.txtRegHex[0], "00");
    clearTrace();
    collect(w, 2);
    const Lines r = requests();
    ASSERT_GE(r.size(), 7u);
    // The first six are the reset sequence, 40 and then 80 with a read-back of both register pairs
    // after each; the seventh is the run's first data read.
    EXPECT_EQ((Lines(r.begin(), r.begin() + 7)),
              (Lines{at.write("00 40"), at.read("02", "02"), at.read("02", "00"), at.write("00 80"),
                     at.read("02", "02"), at.read("02", "00"), at.read("02", "04")}));
    EXPECT_EQ(opens(), 3) << "each write on its own link, then the run's";
    EXPECT_EQ(w.txtRegHex[0]->text(), "80");
}

TEST_F(Tsr63103Loops, QueuedWorkIsServedInTheFamilysOrder) {
    frmTSR63103& w = openEnabled();
    bool queued = false;
    // The five changes are made in one yield, in an order that differs from the one they are
    // served in, so the result cannot come from a plain first-in, first-out queue.
    collect(w, 4, [&](int n) {
        if (n == 2 && !queued) {
            queued = true;
            w.cmdClrInt->click();
            w.OptMeasure[1]->click();
            w.OptGain[1]->click();
            typeAndEnter(w.txtIUpperLimit, "512");
            typeAndEnter(w.txtILowerLimit, "256");
        }
    });
    const Lines out = lines("OUT ");
    // Ends up as the index of the last matching clear command; one click on the button queues one
    // clear. It stays -1 if none was sent, which the ASSERT below catches before it is used as an
    // offset.
    int first = -1;
    for (int i = 0; i < int(out.size()); ++i)
        if (out[i] == at.write("40")) first = i;
    ASSERT_GE(first, 0);
    ASSERT_LE(first + 8, int(out.size()));
    // The range goes out before the measurement although it was clicked after it. The bytes are 1
    // << 2 = 04 for the range, 80 with 04 added for the measurement, 512 / 256 = 02 and 256 / 256
    // = 01. A single read-back closes the whole batch.
    EXPECT_EQ((Lines(out.begin() + first, out.begin() + first + 8)),
              (Lines{at.write("40"), "OUT 1 00 00 00 00 02", at.write("01 04"), at.write("00 84"),
                     at.write("02 02"), at.write("03 01"), at.read("02", "02"), at.read("02", "00")}));
    EXPECT_EQ(chip->reg(0), 0x84);
    EXPECT_EQ(chip->reg(3), 0x01);
}

TEST_F(Tsr63103Loops, AFailedTransferEndsTheRun) {
    frmTSR63103& w = openEnabled();
    bool injected = false;
    // Fifty samples are far beyond the failure at the third, so the helper's own stop cannot be
    // what ends the run.
    collect(w, 50, [&](int n) {
        if (n == 3 && !injected) {
            injected = true;
            backend->injectTimeOuts(1);
        }
    });
    EXPECT_TRUE(injected);
    EXPECT_LE(panels::PanelState().SampleCount, 5) << "ended by itself, not by Stop";
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    // The window goes on working.
    clearTrace();
    w.cmdRead_All->click();
    // Two requests are a complete read of all four registers, so the failed run has left neither a
    // held link nor a queue in the way.
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(Tsr63103Loops, RestartsKeepTheLinkAndStopsEndForGood) {
    frmTSR63103& w = openEnabled();
    struct Case {
        const char* name;
        std::function<void()> act;
        bool restarts;
    };
    // The cases run in order on one window, and what they set stays: the scale of 10000 from the
    // first and the interval of 50 from the second are checked after the loop.
    const std::vector<Case> cases = {
        {"Manual Re-Scale",
         [&] {
             w.txtScale->setText(QStringLiteral("10000"));
             w.cmdScale->click();
         },
         true},
        {"Enter in the interval box", [&] { typeAndEnter(w.txtInterval, "50"); }, true},
        {"Stop Data Acquisition", [&] { w.cmdStopData->click(); }, false},
        {"a click into the scale box", [&] { release(w.txtScale); }, false},
        {"the measurement list", [&] { release(w.LstMode2->viewport()); }, false},
        {"Write to Disk",
         [&] {
             // A folder that does not exist, so no file is written; the case is about the run
             // ending, not about the record.
             w.txtFilePath->setText(QStringLiteral("/nonexistent-folder/Data.txt"));
             w.cmdStartRec[0]->click();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTrace();
        dialogs.clear();
        int acted = 0, restartedAt = -1, last = 0;
        bool stopped = false;
        // Acts once at 25 samples, then watches for the count to drop, which is how a restart
        // shows itself. A restarted run is stopped here after 3 samples. In the other cases the
        // act alone has to end the run, or the click below would not return.
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight()) return;
            const int n = panels::PanelState().SampleCount;
            if (acted == 1 && n < last) restartedAt = n;
            // Updated after the comparison, so that n is held against the count of the previous
            // yield.
            last = n;
            if (n >= 25 && acted == 0) {
                acted = 1;
                c.act();
            } else if (restartedAt >= 0 && n >= 3 && lnk::Shared().CollectRunning) {
                stopped = true;
                w.cmdStopData->click();
            }
        });
        // The run takes place inside this click, restarts included, so the checks below see the
        // window after it has ended.
        w.cmdCollectData->click();
        forms::SetYieldHook(nullptr);
        EXPECT_EQ(acted, 1);
        EXPECT_EQ(restartedAt >= 0, c.restarts);
        EXPECT_EQ(opens(), 1) << "a restart keeps the run's link";
        // A depth of 0 shows that the starts made from inside the run have all been unwound.
        EXPECT_EQ(panels::CollectDepth(), 0);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_TRUE(w.cmdCollectData->isEnabled());
    }
    EXPECT_EQ(plot::Waveform().ScaleMax, 10000);
    EXPECT_EQ(panels::PanelState().ValueLabels[10], "10000");
    EXPECT_EQ(panels::PanelState().SampleIntervalMs, 50);
}

TEST_F(Tsr63103Loops, ManualReScaleStartsARunEvenWhenIdle) {
    frmTSR63103& w = openEnabled();
    w.txtScale->setText(QStringLiteral("20000"));
    bool stopped = false;
    forms::SetYieldHook([&] {
        // A sample count can be left over from an earlier run, so the hook also waits for the
        // running and link flags before it presses Stop; a stop with nothing running would lapse.
        if (!stopped && !forms::TransferInFlight() && panels::PanelState().SampleCount >= 2 &&
            lnk::Shared().CollectRunning && lnk::Shared().KeepConnected) {
            stopped = true;
            w.cmdStopData->click();
        }
    });
    w.cmdScale->click();
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(dataReads().empty());
    EXPECT_EQ(plot::Waveform().ScaleMax, 20000);
}

// While the sampling loop holds the link no collection starts: a re-scale applies its scale and
// labels, and the sampling goes on on its own link.
TEST_F(Tsr63103Loops, NoCollectionStartsWhileSampling) {
    frmTSR63103& w = openEnabled();
    bool acted = false;
    // Starts at -1, which tells a depth of 0 found during sampling from one that was not taken at
    // all.
    int depthDuringSampling = -1;
    sample(w, 6, [&](int n) {
        if (n == 2 && !acted) {
            acted = true;
            w.txtScale->setText(QStringLiteral("5000"));
            // Called as a function, so it runs whatever state the button is in; click() on a
            // disabled button does nothing.
            w.cmdScale_Click();
            typeAndEnter(w.txtInterval, "10");
            // Read after both the re-scale and the new interval, the two actions that restart a
            // collection.
            depthDuringSampling = panels::CollectDepth();
        }
    });
    EXPECT_TRUE(acted);
    EXPECT_EQ(depthDuringSampling, 0);
    EXPECT_EQ(opens(), 1);
    EXPECT_EQ(plot::Waveform().ScaleMax, 5000);
    EXPECT_EQ(panels::PanelState().ValueLabels[10], "5000");
    // 40 intervals of 10 ms make 0.4 s a step, and below one second the label has no leading zero.
    EXPECT_EQ(panels::PanelState().TimeLabels[1], ".40");
    // Every pass of the sampling loop still read the chip on the held link, and nothing else did.
    EXPECT_EQ(dataReads().size(), 12u);
    // Six passes of two reads give 12. The same total for all requests rules out anything sent
    // besides the data reads.
    EXPECT_EQ(requests().size(), 12u);
}

// A change made while a loop ends (its link released, the stop request not yet cleared) is
// queued; the loop's end serves it instead of leaving it for a start that would drop it.
TEST_F(Tsr63103Loops, WorkQueuedAsALoopEndsReachesTheChip) {
    frmTSR63103& w = openEnabled();
    // The two ranges differ, 08 and 0C in R1, so the second case cannot pass on what the first one
    // wrote.
    const struct {
        bool collection;
        int range;
    } cases[] = {{true, 2}, {false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.collection ? "collection" : "sampling");
        clearTrace();
        bool stopped = false, changed = false, fresh = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight()) return;
            // The count still holds the previous run's total when a run is started. Waiting for it
            // to pass through 0 keeps the second case from stopping before its own loop has begun.
            if (panels::PanelState().SampleCount == 0) fresh = true;
            if (fresh && !stopped && panels::PanelState().SampleCount >= 2) {
                stopped = true;
                (c.collection ? w.cmdStopData : w.cmdEndSampling)->click();
            } else if (stopped && !changed && !lnk::Shared().KeepConnected && lnk::Shared().AbortRequested) {
                changed = true;
                w.OptGain[c.range]->click();
            }
        });
        (c.collection ? w.cmdCollectData : w.cmdSample)->click();
        forms::SetYieldHook(nullptr);
        // Fails the test if no yield fell into that stretch, since the checks below would then say
        // nothing about it.
        ASSERT_TRUE(changed);
        EXPECT_EQ(chip->reg(1), uint8_t(c.range << 2));
        EXPECT_FALSE(panels::PanelState().WritePending);
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
    // A stop with nothing running lapses: the next change is written at once.
    w.cmdStopData->click();
    clearTrace();
    w.OptGain[0]->click();
    EXPECT_EQ(requests().front(), at.write("01 00"));
}

TEST_F(Tsr63103Loops, AutomaticReScaleNeedsSixteenSamplesOfAUsableCount) {
    frmTSR63103& w = openEnabled();
    auto& P = panels::PanelState();
    // The edges on both sides: 15 samples are too few and 16 enough; a last sample of 0 or 50000
    // is refused and 49999 still taken.
    const struct {
        int samples;
        int32_t last;
        bool rescales;
    } cases[] = {{15, 1000, false}, {16, 1000, true}, {16, 0, false}, {16, 50000, false}, {16, 49999, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + " samples, last " + std::to_string(c.last));
        // Box and chart scale are put back for each row, because a row that re-scales changes
        // both.
        w.txtScale->setText(QStringLiteral("25000"));
        plot::Waveform().ScaleMax = 25000;
        // The readings are planted by hand, with no run behind them; the last sample is the one at
        // SampleCount - 1.
        P.SampleCount = c.samples;
        P.SampleBuf[c.samples - 1] = c.last;
        P.CurrentReading = 1001;
        bool ran = false;
        forms::SetYieldHook([&] {
            // A re-scale starts a collection that would go on by itself, so the hook stops it. In
            // the rows that do not re-scale no run begins and ran stays false.
            if (!ran && lnk::Shared().CollectRunning && lnk::Shared().KeepConnected &&
                !forms::TransferInFlight()) {
                ran = true;
                w.cmdStopData->click();
            }
        });
        w.cmdAutoScale->click();
        forms::SetYieldHook(nullptr);
        EXPECT_EQ(ran, c.rescales);
        // The new scale is the current reading plus 15 percent: 1001 * 1.15 = 1151.15. It does not
        // come from the buffer, whose 1000 would give 1150. The box keeps the fraction while the
        // chart's integer scale drops it, giving 1151.
        EXPECT_EQ(w.txtScale->text(), c.rescales ? " 1151.15" : "25000");
        EXPECT_EQ(plot::Waveform().ScaleMax, c.rescales ? 1151 : 25000);
    }
}

}  // namespace
}  // namespace lotest

namespace lotest {
namespace {

// The time base the layout hides, selected from code during a run: the run restarts in
// external timing, triggers each conversion with the end-of-conversion command and plots the
// count over the counter.
TEST_F(Tsr63103Loops, TheTimeBaseOptionRestartsTheRunInExternalTiming) {
    frmTSR63103& w = openEnabled();
    bool switched = false, stopped = false;
    int restartedAt = -1, last = 0;
    forms::SetYieldHook([&] {
        if (stopped || forms::TransferInFlight()) return;
        const int n = panels::PanelState().SampleCount;
        if (switched && n < last) restartedAt = n;
        last = n;
        if (!switched && n >= 5) {
            // Set before the option changes, so that yields during the change already count as
            // after the switch and do not select it again.
            switched = true;
            w.OptTimeBase.setValue(1, true);
        } else if (restartedAt >= 0 && n >= 4 && lnk::Shared().CollectRunning) {
            stopped = true;
            w.cmdStopData->click();
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_GE(restartedAt, 0);
    const auto& P = panels::PanelState();
    EXPECT_FALSE(P.InternalTiming);
    EXPECT_EQ(w.ChkCommand.Value(2), 1);
    // A0 is 80 with bit 20 added, the bit that check box 2 stands for and that selects external
    // timing.
    EXPECT_EQ(w.txtRegHex[0]->text(), "A0");
    EXPECT_EQ(chip->reg(0), 0xA0);
    EXPECT_TRUE(w.OptGraph.Value(2));
    EXPECT_EQ(w.Label16->text(), "Calc. Reading");
    EXPECT_FALSE(w.frItime->isVisibleTo(&w));
    const Lines r = requests();
    // The trigger is the command byte 80 by itself, without a data byte, so it is not confused
    // with a write of 80 to R0.
    EXPECT_GT(std::count(r.begin(), r.end(), at.write("80")), 2) << "a trigger every pass";
    EXPECT_EQ(requests().back(), at.read("04", "04")) << "four data bytes in external timing";
    const int i = P.SampleCount - 1;
    // The counter is the divisor of the ratio below, so it must be above 0 before the two are
    // compared.
    ASSERT_GT(P.SampleBuf2[i], 0);
    // Worked out again from the last stored pair, which ties the plotted value to the same pass's
    // count and counter.
    EXPECT_EQ(P.CurrentReading, panels::lo::Ratio(P.SampleBuf[i], P.SampleBuf2[i]));
    EXPECT_EQ(opens(), 1) << "the restart kept the link";
}

}  // namespace
}  // namespace lotest
