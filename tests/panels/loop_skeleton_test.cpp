// The collection and sample loop skeletons with steps of their own (no chip window): what each
// option and optional step changes, and what a refused start leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_state.h"
#include "panel_fixture.h"
#include "panels/common/collect_loop.h"
#include "panels/common/sample_loop.h"
#include "platform/clock/clock.h"
#include "platform/forms/picturebox.h"
#include "plot/modwaveform_als.h"

namespace {

using paneltest::PanelFixture;

// Records the skeleton's calls; stops the run after `passes` passes.
class RecordingSteps : public panels::CollectSteps {
public:
    // Only the steps whose order matters are logged here. Trigger, ServeQueued and ShowCount stay
    // out, so the last three entries are the end of the run.
    std::vector<std::string> calls;
    // The deadline that pass n+1 sees, minus the clock at trigger n, is the interval the skeleton
    // used.
    std::vector<uint32_t> deadlines;
    std::vector<uint32_t> triggers;  // the clock at each trigger
    std::vector<uint32_t> takenAt;   // the clock at each reading
    std::vector<int> sleepsAt;       // the fake clock's sleeps at each reading
    // Stays null unless a test counts sleeps, and TakeSample then skips that record.
    platform::FakeClock* clock = nullptr;
    int passes = 3;
    int32_t interval = 20;
    int32_t laterInterval = 20;  // what the box says from the second pass on
    bool mayStart = true;
    bool fullChart = false;
    bool linkOpenAtEndRun = false;

    // Until the first reading is recorded the box says interval, afterwards laterInterval. This
    // imitates a user editing the box during the first pass.
    std::optional<int32_t> IntervalMs() override {
        return calls.empty() || deadlines.empty() ? interval : laterInterval;
    }
    bool MayStart() override {
        calls.push_back("MayStart");
        return mayStart;
    }
    // With fullChart set, the run begins with the chart already filled, so the very first pass
    // scrolls and no long run is needed to get there.
    void StartRun(panels::CollectRun&) override {
        calls.push_back("StartRun");
        if (fullChart) {
            plot::Waveform().TraceStartCol = 1;
            panels::PanelState().SampleCount = 20;
        }
    }
    void TakeSample(panels::CollectRun& run) override {
        calls.push_back("TakeSample");
        deadlines.push_back(run.deadline);
        takenAt.push_back(platform::timeGetTime());
        if (clock) sleepsAt.push_back(clock->sleeps());
        // Clearing the shared flag from inside a sample is what ends the run; without it
        // RunCollection would keep looping.
        if (int(deadlines.size()) >= passes) lnk::Shared().CollectRunning = false;
    }
    void ServeQueued() override {}
    void Trigger() override { triggers.push_back(platform::timeGetTime()); }
    std::optional<int32_t> ChartRow() override { return 1; }
    void ShowCount(int32_t) override {}
    QLabel* Status() override { return nullptr; }
    void EndRun() override {
        calls.push_back("EndRun");
        // Both orders finish with the link closed, so the difference can only be seen by noting
        // the link state at this moment.
        linkOpenAtEndRun = lnk::Link().UsbOpened;
    }
    void ReleaseLink() override {
        calls.push_back("ReleaseLink");
        // The base step still does the real release after the call is logged. Without it the
        // checks for a closed link would not test the normal path.
        CollectSteps::ReleaseLink();
    }
    void AfterRun() override { calls.push_back("AfterRun"); }
    forms::PictureBox& Chart() override { return chart; }

    forms::PictureBox chart{404, 304};
};

class LoopSkeleton : public PanelFixture {};

// The default order releases the link before EndRun. With restoreBeforeRelease set, EndRun comes
// first and still finds the link open. AfterRun is last in both.
TEST_F(LoopSkeleton, TheEndOfARunReleasesTheLinkBeforeOrAfterTheButtonsAsTheOptionSays) {
    struct Case {
        bool restoreFirst;
        std::vector<std::string> tail;
        bool linkOpenAtEndRun;
    };
    for (const Case& c : {Case{false, {"ReleaseLink", "EndRun", "AfterRun"}, false},
                          Case{true, {"EndRun", "ReleaseLink", "AfterRun"}, true}}) {
        SCOPED_TRACE(c.restoreFirst);
        RecordingSteps steps;
        steps.options.restoreBeforeRelease = c.restoreFirst;
        EXPECT_EQ(panels::RunCollection(steps), panels::CollectOutcome::Ran);
        // Stops the test here if fewer calls were logged, since end() - 3 would then point before
        // the vector's start.
        ASSERT_GE(steps.calls.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(steps.calls.end() - 3, steps.calls.end()), c.tail);
        EXPECT_EQ(steps.linkOpenAtEndRun, c.linkOpenAtEndRun);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_FALSE(lnk::Shared().KeepConnected);
    }
}

// MayStart has to be asked before the skeleton touches the link or the shared flags, because a
// refusal runs no end steps that could undo anything.
TEST_F(LoopSkeleton, ARefusedStartChangesNothing) {
    RecordingSteps steps;
    steps.mayStart = false;
    // Empties the trace so that a connect by the refused run would be the only thing in it.
    clearTrace();
    EXPECT_EQ(panels::RunCollection(steps), panels::CollectOutcome::Refused);
    EXPECT_EQ(steps.calls, std::vector<std::string>{"MayStart"});
    EXPECT_TRUE(trace().empty()) << "no connect";
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_EQ(panels::CollectDepth(), 0);
}

// Both runs see the box change from 20 to 50 after the first reading. Only the run that reads it
// every pass may space its later passes by 50.
TEST_F(LoopSkeleton, TheIntervalIsReadEveryPassOrOncePerRun) {
    struct Case {
        bool everyPass;
        uint32_t laterSpacing;
    };
    for (const Case& c : {Case{true, 50}, Case{false, 20}}) {
        SCOPED_TRACE(c.everyPass);
        RecordingSteps steps;
        steps.passes = 4;
        steps.laterInterval = 50;
        steps.options.intervalEveryPass = c.everyPass;
        panels::RunCollection(steps);
        // The subtractions below index both vectors, so their sizes are asserted first.
        ASSERT_EQ(steps.deadlines.size(), 4u);
        ASSERT_GE(steps.triggers.size(), 3u);
        // The second pass's box reads 50: its trigger sets the third pass's deadline by it, or
        // by the interval of the start.
        EXPECT_EQ(steps.deadlines[1] - steps.triggers[0], 20u);
        // The first trigger uses 20 in both cases, because the interval of that pass was read
        // before its reading was taken. The option shows only from the second trigger on.
        EXPECT_EQ(steps.deadlines[2] - steps.triggers[1], c.laterSpacing);
    }
}

TEST_F(LoopSkeleton, AFullChartSleepsTheGivenTimeAfterEachScroll) {
    for (uint32_t sleepMs : {1u, 10u}) {
        SCOPED_TRACE(sleepMs);
        RecordingSteps steps;
        steps.fullChart = true;
        steps.passes = 2;
        // With an interval of 0 the wait for the deadline adds no sleep, which leaves the scroll
        // as the only thing that moves the fake clock between the readings.
        steps.interval = steps.laterInterval = 0;
        steps.options.fullChartSleepMs = sleepMs;
        steps.clock = &clock;
        panels::RunCollection(steps);
        ASSERT_EQ(steps.takenAt.size(), 2u);
        // Between the two readings: the first pass's scroll of a full chart and its one sleep.
        EXPECT_EQ(steps.sleepsAt[1] - steps.sleepsAt[0], 1);
        // Running with 1 and with 10 shows that the time comes from the option and is not fixed in
        // the loop.
        EXPECT_EQ(steps.takenAt[1] - steps.takenAt[0], sleepMs);
    }
}

// The smallest set of steps for the sample loop: it counts passes, notes whether the link is held,
// and ends the loop through the shared abort flag in the third pass.
class CountingSample : public panels::SampleSteps {
public:
    int passes = 0;
    bool linkHeldInPass = false;
    void Prepare() override {}
    void Started() override {}
    void Pass() override {
        // Either flag counts as holding the link. The value is overwritten each pass, so the test
        // sees that of the last one.
        linkHeldInPass = lnk::Shared().KeepConnected || lnk::Link().UsbOpened;
        if (++passes >= 3) lnk::Shared().AbortRequested = true;
    }
    void ServeQueued() override {}
    void Ended() override {}
    QLabel* Status() override { return nullptr; }
};

TEST_F(LoopSkeleton, TheSampleLoopHoldsTheLinkOrLeavesItToEachOperation) {
    for (bool hold : {true, false}) {
        SCOPED_TRACE(hold);
        CountingSample steps;
        steps.options.holdsLink = hold;
        // opens() reads the trace, so the opens of the previous turn of the loop must be gone
        // before this one runs.
        clearTrace();
        panels::RunSampleLoop(steps);
        EXPECT_EQ(steps.passes, 3);
        EXPECT_EQ(steps.linkHeldInPass, hold);
        EXPECT_EQ(opens() > 0, hold) << "the loop opens the link only when it holds it";
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_FALSE(lnk::Shared().KeepConnected);
    }
}

}  // namespace
