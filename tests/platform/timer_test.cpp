#include "platform/forms/timer.h"

#include <gtest/gtest.h>

#include "platform/forms/doevents.h"
#include "platform/forms/form.h"

using namespace forms;

namespace {

struct TimerTest : ::testing::Test {
    Timer timer{nullptr, 50, true};
    int ticks = 0;
    void SetUp() override {
        QObject::connect(&timer, &Timer::Tick, [this] { ++ticks; });
    }
    void TearDown() override {
        SetYieldHook(nullptr);
        ResetRuntime();
    }
};

TEST_F(TimerTest, RunsOnlyWhenEnabledWithAnInterval) {
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.Fire());
    timer.setEnabled(false);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Fire());
    timer.setEnabled(true);
    timer.setInterval(0);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.Fire());
    timer.setInterval(10);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.Interval(), 10);
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, TickArrivingInsideATransferYieldIsSkipped) {
    // The tick comes in from inside the yield, as the event loop would deliver it.
    SetYieldHook([this] { timer.Fire(); });
    DoEventsInTransfer();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(timer.SkippedTicks(), 1);
    {
        TransferScope exchange;
        DoEvents();
    }
    EXPECT_EQ(ticks, 0);
    DoEvents();  // no transfer on its way any more
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timer.SkippedTicks(), 2);
}

TEST_F(TimerTest, HandlerThatYieldsIsNotEnteredAgain) {
    int inner = 0;
    QObject::connect(&timer, &Timer::Tick, [&] {
        if (ticks == 1) inner += timer.Fire() ? 1 : 0;  // a tick during its own yield
    });
    EXPECT_TRUE(timer.Fire());
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(timer.Fire());  // and it ticks again afterwards
    EXPECT_EQ(ticks, 2);
}

TEST_F(TimerTest, NoTicksAfterTheProgramEnd) {
    EndProgram();
    EXPECT_FALSE(timer.Fire());
    EXPECT_EQ(ticks, 0);
}

}  // namespace
