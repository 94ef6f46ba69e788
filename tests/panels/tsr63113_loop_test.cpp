// The TSR63113 window's loops on the simulated board: refused starts, the collection's high-byte
// discard with the received bytes shown, the ratio of external timing, the end of a run with its
// wait (a new run in it keeps the link), a failed read ending the run, poll ticks and clicks in
// the window-owned write's yield, the poll leaving the data reads' count alone, a Collect clicked
// while a poll tick opens its link (it runs after the tick, on its own open), and Exit during a
// register read's own open.
#include <QTimer>

#include "lightonly_fixture.h"
#include "panels/common/collect_loop.h"
#include "plot/modwaveform_als.h"
#include "support/reveal.h"
#include "support/window_input.h"

namespace lotest {
namespace {

using Lines = std::vector<std::string>;

class Tsr63113Loops : public LightOnlyFixture {
protected:
    const At at{frmTSR63113::ChipTable()};

    frmTSR63113& openQuiet() {
        frmTSR63113& w = open113();
        clock.sleepMs(200);  // the first results are in
        clearTrace();
        lnk::ClearLogForTests();
        return w;
    }
    Lines dataReads() const {
        Lines out;
        for (const std::string& l : requests())
            if (at.isDataRead(l)) out.push_back(l);
        return out;
    }
};

TEST_F(Tsr63113Loops, StartsWithTheAdcInResetOrPoweredDownAreRefusedAndChangeNothing) {
    frmTSR63113& w = openQuiet();
    const struct {
        const char* r0;
        const char* message;
    } cases[] = {{"08", "Device Reset Control bit is active"},
                 {"C8", "Device ADC Core Power Down Control bit is active"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r0);
        typeAndEnter(w.txtRegHex[0], QString::fromLatin1(c.r0));
        for (QPushButton* start : {w.cmdCollectData, w.cmdSample}) {
            SCOPED_TRACE(start->objectName().toStdString());
            clearTrace();
            dialogs.clear();
            const QString status = w.Label18->text(), caption = w.cmdCollectData->text();
            start->click();
            EXPECT_EQ(dialogs.prompts(), std::vector<QString>{QString::fromLatin1(c.message)});
            EXPECT_TRUE(trace().empty()) << "no link, no request";
            EXPECT_EQ(w.Label18->text(), status);
            EXPECT_EQ(w.cmdCollectData->text(), caption);
            EXPECT_TRUE(w.cmdCollectData->isEnabled());
            EXPECT_TRUE(w.Command4->isVisibleTo(&w));
            EXPECT_FALSE(w.cmdStopData->isVisibleTo(&w));
            EXPECT_FALSE(lnk::Shared().KeepConnected);
        }
    }
}

TEST_F(Tsr63113Loops, TheCollectionDiscardsAHighByteAboveCountHighMaxAndShowsTheBytes) {
    frmTSR63113& w = openQuiet();
    const struct {
        int resolution;
        uint8_t lsb, msb;
        int32_t count;
        const char* hex;
    } cases[] = {
        {0, 0x34, 0x12, 4660, "1234"},  {0, 0x34, 0x80, 0, "8034"},    {0, 0x05, 0x01, 261, "0105"},
        {0, 0xFF, 0x7F, 32767, "7FFF"}, {1, 0xFF, 0x07, 2047, "07FF"}, {1, 0x00, 0x08, 0, "0800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hex) + " at " + w.OptITime[c.resolution]->text().toStdString() + " bits");
        w.OptITime[c.resolution]->click();
        chip->holdData(std::array<uint8_t, 4>{c.lsb, c.msb, 0, 0});
        collect(w, 2);
        const auto& P = panels::PanelState();
        EXPECT_EQ(P.SampleBuf[0], c.count);
        EXPECT_EQ(P.SampleBuf[1], c.count);
        EXPECT_EQ(P.CurrentReading, c.count);
        EXPECT_EQ(w.txtReading->text(), QString::number(c.count));
        EXPECT_EQ(w.txtSampleByte[1]->text(), lnk::Hex2(c.lsb));
        EXPECT_EQ(w.txtSampleByte[2]->text(), lnk::Hex2(c.msb));
        EXPECT_EQ(w.txtADHex->text(), c.hex);
    }
    // The sampling loop's readings are not held to it.
    chip->holdData(std::array<uint8_t, 4>{0x34, 0x80, 0, 0});
    sample(w, 2);
    EXPECT_EQ(w.txtADDec->text(), "32820");
}

TEST_F(Tsr63113Loops, ExternalTimingPlotsTheRatioOrTheCountWhenTheCounterIsZero) {
    frmTSR63113& w = openQuiet();
    w.ChkCommand[2]->click();
    ASSERT_FALSE(panels::PanelState().InternalTiming);
    ASSERT_TRUE(w.OptGraph.Value(2));
    const struct {
        std::array<uint8_t, 4> bytes;
        int32_t plotted;
    } cases[] = {{{0xE8, 0x03, 0xD0, 0x07}, 16384}, {{0xE8, 0x03, 0x00, 0x00}, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plotted);
        chip->holdData(c.bytes);
        clearTrace();
        collect(w, 3);
        const auto& P = panels::PanelState();
        EXPECT_EQ(P.CurrentReading, c.plotted);
        EXPECT_EQ(P.LastCount, 1000);
        EXPECT_EQ(w.txtReading->text(), QString::number(c.plotted));
        const Lines reads = dataReads();
        ASSERT_FALSE(reads.empty());
        for (const std::string& r : reads) EXPECT_EQ(r, at.read("04", "04"));
        const Lines all = requests();
        EXPECT_GE(std::count(all.begin(), all.end(), at.write("80")), 2) << "a trigger a pass";
    }
}

TEST_F(Tsr63113Loops, TheEndGivesTheButtonsBackWaitsAndThenClosesTheLink) {
    frmTSR63113& w = openQuiet();
    w.ChkIpol->click();
    long long yieldsAtButtons = -1, yieldsAtClose = -1;
    bool wasOpen = false;
    collect(w, 3, [&](int) {
        if (!lnk::Shared().CollectRunning && w.Command4->isVisibleTo(&w) && yieldsAtButtons < 0 &&
            lnk::Link().UsbOpened) {
            yieldsAtButtons = forms::YieldCount();
            EXPECT_TRUE(w.TimerIPol->Enabled());
            EXPECT_EQ(w.ChkIpol->text(), "Polling INT Via Reg b001 Bit h20");
            EXPECT_TRUE(w.cmdSample->isEnabled());
            EXPECT_EQ(w.cmdCollectData->text(), "Collect Data Graphical Real Time Data");
        }
        // The poll rests while the run samples the line itself.
        if (lnk::Shared().CollectRunning) {
            EXPECT_FALSE(w.TimerIPol->Enabled());
        }
        if (lnk::Link().UsbOpened) wasOpen = true;
        if (wasOpen && !lnk::Link().UsbOpened && yieldsAtClose < 0) yieldsAtClose = forms::YieldCount();
    });
    ASSERT_GE(yieldsAtButtons, 0);
    ASSERT_GE(yieldsAtClose, 0);
    EXPECT_GE(yieldsAtClose - yieldsAtButtons, 10000);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_EQ(opens(), 1);
}

TEST_F(Tsr63113Loops, ACollectionStartedInTheEndWaitKeepsTheLink) {
    frmTSR63113& w = openQuiet();
    int runs = 0;
    bool restarted = false, stoppedSecond = false;
    std::vector<int32_t> secondRun;
    collect(w, 3, [&](int n) {
        // The first run has ended and waits with its buttons back.
        if (!restarted && !lnk::Shared().CollectRunning && !lnk::Shared().KeepConnected &&
            panels::CollectDepth() == 1 && w.cmdCollectData->isEnabled() && lnk::Link().UsbOpened) {
            restarted = true;
            QTimer::singleShot(0, &w, [&] {
                ++runs;
                w.cmdCollectData->click();
            });
        }
        if (runs == 1 && !stoppedSecond && lnk::Shared().CollectRunning && n >= 3) {
            stoppedSecond = true;
            secondRun.assign(panels::PanelState().SampleBuf.begin(),
                             panels::PanelState().SampleBuf.begin() + 3);
            w.cmdStopData->click();
        }
    });
    ASSERT_TRUE(stoppedSecond);
    EXPECT_EQ(opens(), 1) << "the second run found the first one's link open";
    EXPECT_GE(alreadyOpened(), 1);
    for (int32_t v : secondRun) EXPECT_GT(v, 1000) << "read on a live link";
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(panels::CollectDepth(), 0);
}

TEST_F(Tsr63113Loops, AFailedReadEndsTheRunWithOneLogLineAndStoresNothing) {
    frmTSR63113& w = openQuiet();
    bool injected = false;
    int atFailure = -1;
    collect(w, 50, [&](int n) {
        if (n == 3 && !injected) {
            injected = true;
            atFailure = n;
            backend->injectTimeOuts(2);  // the data request and its reply
        }
    });
    ASSERT_TRUE(injected);
    const auto& P = panels::PanelState();
    EXPECT_EQ(P.SampleCount, atFailure) << "no point for the failed pass";
    EXPECT_EQ(P.SampleBuf[atFailure], 1) << "the failed pass stores nothing";
    EXPECT_EQ(count(log(), QStringLiteral("Read Pipe failed")), 1);
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    // Nothing is left queued: the next option is written at once.
    clearTrace();
    w.OptGain[2]->click();
    EXPECT_EQ(requests().front(), at.write("01 08"));
}

TEST_F(Tsr63113Loops, AFailedReadEndsTheSamplingLoop) {
    frmTSR63113& w = openQuiet();
    bool injected = false;
    forms::SetYieldHook([&] {
        if (!injected && !forms::TransferInFlight() && panels::PanelState().SampleCount == 2) {
            injected = true;
            backend->injectTimeOuts(2);
        }
    });
    w.cmdSample->click();  // no Stop: only the failure ends it
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(injected);
    EXPECT_LE(panels::PanelState().SampleCount, 3);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdSample->isVisibleTo(&w));
}

// While the sampling loop holds the link, a poll tick and a click that run in the yield of the
// window-owned write make their own transfers, and the loop's request still goes out as built.
TEST_F(Tsr63113Loops, APollTickAndAClickInTheWritesYieldLeaveTheCallersBytes) {
    frmTSR63113& w = openQuiet();
    w.ChkCommand[2]->click();  // external timing: the loop sends EOC and reads four bytes
    w.ChkIpol->click();
    clearTrace();
    bool acted = false;
    sample(w, 3, [&](int) {
        const auto& rec = lnk::PipeTransfer();
        if (acted || !lnk::Shared().KeepConnected || rec.PipeNum != 2 ||
            rec.Buffer != std::vector<uint8_t>{4, at.ra, 4} || trace().empty() ||
            at.isDataRead(trace().back()))
            return;
        acted = true;
        w.TimerIPol->Fire();
        w.cmdSync->click();
    });
    ASSERT_TRUE(acted);
    const Lines r = requests();
    const auto poll = std::find(r.begin(), r.end(), at.read("02", "00"));
    ASSERT_NE(poll, r.end());
    ASSERT_LE(poll + 3, r.end());
    EXPECT_EQ(*(poll + 1), at.write("80"));
    EXPECT_EQ(*(poll + 2), at.read("04", "04")) << "the caller's request, not the poll's or the click's";
    for (const std::string& d : dataReads()) EXPECT_EQ(d, at.read("04", "04"));
    EXPECT_EQ(lnk::Shared().ReadCount, 4);
    EXPECT_EQ(opens(), 1);
}

TEST_F(Tsr63113Loops, ScaleMaxIsTheBoxPlusOne) {
    frmTSR63113& w = openQuiet();
    const struct {
        const char* box;
        int32_t scaleMax;
    } cases[] = {{"25000", 25001}, {"0", 1}, {"999.5", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        w.txtScale->setText(QString::fromLatin1(c.box));
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (!stopped && lnk::Shared().CollectRunning && lnk::Shared().KeepConnected &&
                !forms::TransferInFlight()) {
                stopped = true;
                w.cmdStopData->click();
            }
        });
        w.cmdScale->click();
        forms::SetYieldHook(nullptr);
        EXPECT_EQ(plot::Waveform().ScaleMax, c.scaleMax);
    }
}

}  // namespace
}  // namespace lotest

namespace lotest {
namespace {

// Exit pressed in the wait that follows a collection, where its button is back: the program
// ends with the link closed and nothing further reaches the chip.
TEST_F(Tsr63113Loops, ExitInTheEndWaitEndsTheProgramWithTheLinkClosed) {
    frmTSR63113& w = openQuiet();
    bool exited = false, stopped = false;
    size_t atExit = 0;
    int sentClosed = 0;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) {
            sentClosed += !lnk::Link().UsbOpened;
            return;
        }
        if (!stopped && panels::PanelState().SampleCount >= 3 && lnk::Shared().CollectRunning) {
            stopped = true;
            w.cmdStopData->click();
            return;
        }
        if (exited || !stopped || lnk::Shared().CollectRunning || !lnk::Link().UsbOpened ||
            !w.Command4->isVisibleTo(&w))
            return;
        exited = true;
        atExit = requests().size();
        w.Command4->click();
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(exited);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(requests().size(), atExit) << "nothing sent after the Exit";
    EXPECT_EQ(sentClosed, 0);
}

}  // namespace
}  // namespace lotest

namespace lotest {
namespace {

// The adapter pulled out while the poll ticks and a collection runs, then plugged back: no
// message piles up, the run ends with the link given back, and the next run reads the chip.
TEST_F(Tsr63113Loops, AnAdapterPulledWhilePollingAndCollectingAndPluggedBackWorksAgain) {
    frmTSR63113& w = openQuiet();
    w.ChkIpol->click();
    backend->unplug();
    for (int i = 0; i < 3; ++i) w.TimerIPol->Fire();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(dialogs.prompts().empty());

    backend->plugIn();
    bool pulled = false;
    const uint32_t begin = clock.nowMs();
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        if (!pulled && panels::PanelState().SampleCount >= 3) {
            pulled = true;
            backend->unplug();
        }
        // A run the failure did not end is stopped, so the test fails instead of hanging.
        if (clock.nowMs() - begin > 5000 && lnk::Shared().CollectRunning) w.cmdStopData->click();
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(pulled);
    EXPECT_LT(clock.nowMs() - begin, 5000u) << "the failed read ended the run";
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());

    backend->plugIn();
    clock.sleepMs(200);
    collect(w, 5);
    EXPECT_GE(panels::PanelState().SampleCount, 5);
    EXPECT_NE(panels::PanelState().SampleBuf[4], 0);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

}  // namespace
}  // namespace lotest

namespace lotest {
namespace {

// The window closed from its title bar during a collection: the run ends at its next check
// with nothing more sent, the link is closed and the program ends, as with Exit.
TEST_F(Tsr63113Loops, ClosingTheWindowDuringACollectionEndsItLikeExit) {
    frmTSR63113& w = openQuiet();
    bool closed = false;
    size_t atClose = 0;
    const uint32_t begin = clock.nowMs();
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        if (!closed && panels::PanelState().SampleCount >= 3) {
            closed = true;
            atClose = requests().size();
            w.close();
        }
        // A run the close did not end is stopped, so the test fails instead of hanging.
        if (clock.nowMs() - begin > 5000 && lnk::Shared().CollectRunning) w.cmdStopData->click();
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(closed);
    EXPECT_LT(clock.nowMs() - begin, 5000u);
    EXPECT_EQ(requests().size(), atClose) << "nothing sent after the close";
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(forms::IsLoaded<frmTSR63113>());
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

}  // namespace
}  // namespace lotest

namespace lotest {
namespace {

// Exit pressed while a poll tick opens its own link (the open yields 10000 times): the program
// ends with the link closed and the tick sends nothing after it.
TEST_F(Tsr63113Loops, ExitWhileAPollTickOpensItsLinkEndsTheProgram) {
    frmTSR63113& w = openQuiet();
    w.ChkIpol->click();
    bool exited = false;
    size_t atExit = 0;
    int sentClosed = 0;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) {
            sentClosed += !lnk::Link().UsbOpened;
            return;
        }
        if (exited || forms::YieldCount() % 1000 != 500) return;
        exited = true;
        atExit = requests().size();
        w.Command4->click();
    });
    w.TimerIPol->Fire();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(exited);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(requests().size(), atExit);
    EXPECT_EQ(sentClosed, 0);
}

TEST_F(Tsr63113Loops, ACollectClickedWhileAPollTickOpensItsLinkRunsAfterTheTickOnItsOwnOpen) {
    frmTSR63113& w = openQuiet();
    w.ChkIpol->click();
    testsupport::Reveal(w.cmdCollectData);  // scrolled into view, whatever the test screen
    testsupport::Settle();
    clearTrace();
    lnk::ClearLogForTests();
    bool clicked = false, ranInTick = false;
    // From the open's yields themselves: they are too quick for a timer to land in.
    forms::SetYieldHook([&] {
        // A run started inside the tick is stopped after a few passes: the test fails, not hangs.
        if (clicked && lnk::Shared().CollectRunning && !forms::TransferInFlight() &&
            panels::PanelState().SampleCount >= 5) {
            ranInTick = true;
            w.cmdStopData->click();
        }
        if (clicked || !lnk::Link().OpenInProgress) return;
        clicked = true;
        testsupport::WindowClick(w.cmdCollectData);
    });
    w.TimerIPol->Fire();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(ranInTick) << "the run started inside the tick's open";
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Link().UsbOpened) << "the tick closed its link";
    // The held click goes out after the tick: the run opens the link itself and reads data.
    bool stopped = false;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight() || stopped) return;
        if (panels::PanelState().SampleCount >= 5 && lnk::Shared().CollectRunning) {
            stopped = true;
            w.cmdStopData->click();
        }
    });
    testsupport::Settle();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(stopped) << "the held click never started the run";
    EXPECT_GE(dataReads().size(), 5u) << "no data read reached the board";
    for (int i = 0; i < 5; ++i) EXPECT_GT(panels::PanelState().SampleBuf[i], 0) << "sample " << i;
    EXPECT_EQ(count(log(), QStringLiteral("USB Not opened")), 0);
    EXPECT_EQ(alreadyOpened(), 0);
    // Two opens (the tick's and the run's) and their closes, nothing repeated per pass.
    EXPECT_LE(count(log(), QStringLiteral("\r\n\r\n")), 8) << log().toStdString();
}

TEST_F(Tsr63113Loops, ExitPressedWhileARegisterReadOpensItsLinkSendsNothingMore) {
    frmTSR63113& w = openQuiet();
    bool exited = false;
    size_t atExit = 0;
    forms::SetYieldHook([&] {
        if (exited || !lnk::Link().OpenInProgress) return;
        exited = true;
        atExit = requests().size();
        w.Command4->click();
    });
    w.cmdRead_All->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(exited);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_EQ(requests().size(), atExit) << "the read went out after Exit";
    EXPECT_FALSE(lnk::Link().UsbOpened);
    // Nothing opens again once the program has ended.
    const int opened = opens();
    w.cmdRead_All_Click();
    EXPECT_EQ(requests().size(), atExit);
    EXPECT_EQ(opens(), opened);
}

}  // namespace
}  // namespace lotest
