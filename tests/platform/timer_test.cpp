#include "platform/forms/timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "support/window_input.h"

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

// A tick that holds the input (as its own link open does): a click coming during its yields
// and another timer's tick wait until it has returned; code run by input handled inside one of
// its yields is not the tick and holds nothing.
TEST_F(TimerTest, ATickHoldingTheInputDeliversClicksAndOtherTicksAfterItReturns) {
    QPushButton button;
    button.resize(40, 20);
    button.show();
    Timer other{nullptr, 50, true};
    std::vector<std::string> order;
    QObject::connect(&button, &QPushButton::clicked, [&] { order.push_back("click"); });
    QObject::connect(&other, &Timer::Tick, [&] { order.push_back("other tick"); });
    bool held = false;
    QObject::connect(&timer, &Timer::Tick, [&] {
        held = HoldInputUntilTickReturns();
        SetYieldHook([&] {
            SetYieldHook(nullptr);
            testsupport::WindowClick(&button);
            other.Fire();
        });
        for (int i = 0; i < 5; ++i) DoEvents();
        order.push_back("tick returns");
    });
    timer.Fire();
    EXPECT_TRUE(held);
    EXPECT_FALSE(InputHeld());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"tick returns", "click", "other tick"}));

    // Outside a tick, and in a handler run inside a tick's yield, nothing is held.
    EXPECT_FALSE(HoldInputUntilTickReturns());
    bool innerHeld = true;
    QObject::disconnect(&timer, &Timer::Tick, nullptr, nullptr);
    QObject::connect(&timer, &Timer::Tick, [&] {
        QTimer::singleShot(0, &button, [&] { innerHeld = HoldInputUntilTickReturns(); });
        DoEvents();
    });
    timer.Fire();
    EXPECT_FALSE(innerHeld);
    EXPECT_FALSE(InputHeld());
}

}  // namespace
