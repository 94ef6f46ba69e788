/*
 * Lets a timer's handler run without re-entering itself, and lets a running tick hold back input
 * and other ticks. A QTimer timeout goes to Fire, which drops the tick, parks it in gWaiting, or
 * emits Tick with a frame pushed on gTicks. HoldInputUntilTickReturns marks the innermost frame;
 * when that tick returns, Fire releases the hold and queues the parked ticks.
 */
#include "platform/forms/timer.h"

#include <QPointer>
#include <algorithm>
#include <optional>
#include <vector>

#include "platform/forms/doevents.h"
#include "platform/forms/form.h"

namespace forms {

namespace {

// The ticks running now, innermost last, each with the event depth it runs at.
struct TickFrame {
    int depth;
    std::optional<InputHold> hold;
};
// The frames live on Fire's stack; Fire pops its own before it returns.
std::vector<TickFrame*> gTicks;
int gHoldingTicks = 0;
// The timers whose ticks came while a tick held the input.
std::vector<QPointer<Timer>> gWaiting;

void runWaitingTicks() {
    auto waiting = std::move(gWaiting);
    gWaiting.clear();
    // Queued, so they come after the input held with them.
    for (const QPointer<Timer>& t : waiting)
        if (t)
            QTimer::singleShot(0, t, [t] {
                // Back through Fire, so a timer stopped meanwhile stays silent.
                if (t) t->Fire();
            });
}

}  // namespace

bool HoldInputUntilTickReturns() {
    if (gTicks.empty() || gTicks.back()->depth != EventDepth()) return false;
    TickFrame& f = *gTicks.back();
    if (!f.hold) {
        f.hold.emplace();
        ++gHoldingTicks;
    }
    return true;
}

Timer::Timer(QObject* parent, int intervalMs, bool enabled)
    : QObject(parent), interval_(intervalMs), enabled_(enabled) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
    apply();
}

void Timer::setInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    apply();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    apply();
}

void Timer::apply() {
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

bool Timer::Fire() {
    if (!enabled_ || interval_ <= 0) return false;
    if (inTick_ || TransferInFlight() || EndRequested()) {
        ++skipped_;
        return false;
    }
    if (gHoldingTicks > 0) {
        // A timer waits once however many of its ticks come during the hold, and these do not
        // count in skipped_.
        if (std::find(gWaiting.begin(), gWaiting.end(), this) == gWaiting.end()) gWaiting.emplace_back(this);
        return false;
    }
    inTick_ = true;
    TickFrame frame{EventDepth(), std::nullopt};
    gTicks.push_back(&frame);
    // The handler may delete this timer; self then turns null and inTick_ is left alone.
    QPointer<Timer> self(this);
    emit Tick();
    gTicks.pop_back();
    if (frame.hold) {
        frame.hold.reset();
        if (--gHoldingTicks == 0) runWaitingTicks();
    }
    if (self) inTick_ = false;
    return true;
}

}  // namespace forms
