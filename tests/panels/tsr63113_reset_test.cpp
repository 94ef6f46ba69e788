// The TSR63113 window's timed reset, driven tick by tick through the integration timer: its
// writes and captions, an already-checked box, a nested click, a sampling run that stops the
// timer in the middle, and an Exit during the reset.
#include <QTimer>

#include "lightonly_fixture.h"

namespace lotest {
namespace {

using Lines = std::vector<std::string>;

class Tsr63113Reset : public LightOnlyFixture {
protected:
    frmTSR63113& openQuiet() {
        frmTSR63113& w = open113();
        clearTrace();
        return w;
    }
    static Lines commandWrites() { return lines("OUT 2 00 88 00 "); }

    // Presses the reset button with the integration timer ticking once at every yield outside
    // a transfer; `each(ticks)` runs after every tick that counted.
    void reset(frmTSR63113& w, std::function<void(int)> each = {}) {
        ticks = 0;
        forms::SetYieldHook([&, each] {
            if (forms::TransferInFlight() || !w.Tmr_Integration->Fire()) return;
            ++ticks;
            if (each) each(ticks);
        });
        w.cbReset->click();
        forms::SetYieldHook(nullptr);
    }
    int ticks = 0;
};

TEST_F(Tsr63113Reset, HoldsResetAdcForFortyOneTicksThenReleasesItForFortyOneMore) {
    frmTSR63113& w = openQuiet();
    std::vector<int> ticksAtWrite;
    std::vector<QString> captions;
    size_t writes = 0;
    reset(w, [&](int n) {
        captions.push_back(w.cbReset->text());
        if (commandWrites().size() > writes) {
            writes = commandWrites().size();
            ticksAtWrite.push_back(n);
        }
    });
    EXPECT_EQ(commandWrites(), (Lines{"OUT 2 00 88 00 08", "OUT 2 00 88 00 88"}));
    EXPECT_EQ(requests().size(), 6u) << "each write with its read-back";
    EXPECT_EQ(ticks, 82);
    // The second write shows at the first tick of the second wait: after 41 ticks of the first.
    ASSERT_EQ(ticksAtWrite.size(), 2u);
    EXPECT_EQ(ticksAtWrite[0], 1);
    EXPECT_EQ(ticksAtWrite[1], 42);
    for (const QString& c : captions) EXPECT_EQ(c, "Resetting ADC");
    EXPECT_EQ(w.cbReset->text(), "Reset");
    EXPECT_EQ(panels::PanelState().ElapsedMs, 1025);
    EXPECT_FALSE(w.Tmr_Integration->Enabled());
    EXPECT_EQ(chip->reg(0), 0x88);
    EXPECT_EQ(w.ChkCommand.Value(0), 0);
}

TEST_F(Tsr63113Reset, AnAlreadyCheckedBoxIsNotWrittenAgain) {
    frmTSR63113& w = openQuiet();
    w.ChkCommand[0]->click();
    clearTrace();
    reset(w);
    EXPECT_EQ(commandWrites(), (Lines{"OUT 2 00 88 00 88"}));
    EXPECT_EQ(ticks, 82);
    EXPECT_EQ(w.cbReset->text(), "Reset");
}

TEST_F(Tsr63113Reset, ANestedClickRestartsTheCountAndLengthensTheOuterReset) {
    frmTSR63113& w = openQuiet();
    bool clicked = false;
    reset(w, [&](int n) {
        if (n == 20 && !clicked) {
            clicked = true;
            w.cbReset->click();
        }
    });
    EXPECT_TRUE(clicked);
    // The outer first half, the nested reset's two halves, the outer second half.
    EXPECT_EQ(ticks, 20 + 41 + 41 + 41);
    EXPECT_EQ(commandWrites(), (Lines{"OUT 2 00 88 00 08", "OUT 2 00 88 00 88"}));
    EXPECT_EQ(w.cbReset->text(), "Reset");
    EXPECT_EQ(chip->reg(0), 0x88);
}

// The sampling loop stops the integration timer: a reset waiting on it ends on its own deadline
// once the run is over.
TEST_F(Tsr63113Reset, ASamplingRunInTheSecondHalfDoesNotLeaveTheResetWaiting) {
    frmTSR63113& w = openQuiet();
    w.CboIntTime[5]->setCurrentIndex(0);
    bool started = false, stopped = false;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        w.Tmr_Integration->Fire();
        if (!started && commandWrites().size() == 2 && !lnk::Link().UsbOpened) {
            started = true;
            QTimer::singleShot(0, &w, [&] { w.cmdSample->click(); });
        }
        if (started && !stopped && panels::SampleDepth() > 0 && panels::PanelState().SampleCount >= 3) {
            stopped = true;
            w.cmdEndSampling->click();
        }
    });
    const uint32_t t0 = clock.nowMs();
    w.cbReset->click();
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(w.cbReset->text(), "Reset");
    EXPECT_FALSE(w.Tmr_Integration->Enabled());
    EXPECT_LT(clock.nowMs() - t0, 3000u);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_F(Tsr63113Reset, ExitDuringTheResetEndsTheProgram) {
    frmTSR63113& w = openQuiet();
    bool exited = false;
    reset(w, [&](int n) {
        if (n == 10 && !exited) {
            exited = true;
            w.Command4->click();
        }
    });
    EXPECT_TRUE(exited);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(forms::IsLoaded<frmTSR63113>());
    EXPECT_EQ(commandWrites(), (Lines{"OUT 2 00 88 00 08"})) << "nothing written after the Exit";
    EXPECT_LT(ticks, 15);
}

}  // namespace
}  // namespace lotest

namespace lotest {
namespace {

// The reset pressed while a collection runs: the run cannot serve queued work while the reset
// waits inside its pass, so each half goes out at once on the run's link, and the chip sees
// the reset bit set and released.
TEST_F(Tsr63113Reset, DuringACollectionBothHalvesReachTheChipOnTheHeldLink) {
    frmTSR63113& w = openQuiet();
    clock.sleepMs(200);
    bool pressed = false, stopped = false, resetSeen = false;
    int sentClosed = 0;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) {
            sentClosed += !lnk::Link().UsbOpened;
            return;
        }
        w.Tmr_Integration->Fire();
        resetSeen |= chip->reg(0) == 0x08;
        if (!pressed && panels::PanelState().SampleCount >= 3) {
            pressed = true;
            w.cbReset->click();
            return;
        }
        if (pressed && !stopped && w.cbReset->text() == "Reset" && panels::PanelState().SampleCount >= 6) {
            stopped = true;
            w.cmdStopData->click();
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(resetSeen) << "the reset bit reached the chip";
    EXPECT_EQ(commandWrites(), (Lines{"OUT 2 00 88 00 08", "OUT 2 00 88 00 88"}));
    EXPECT_EQ(chip->reg(0), 0x88);
    EXPECT_EQ(w.cbReset->text(), "Reset");
    EXPECT_EQ(opens(), 1) << "the run's link";
    EXPECT_EQ(sentClosed, 0);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

}  // namespace
}  // namespace lotest
