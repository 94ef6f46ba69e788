#include "platform/forms/timer.h"

#include <QPointer>

#include "platform/forms/doevents.h"
#include "platform/forms/form.h"

namespace forms {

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
    inTick_ = true;
    QPointer<Timer> self(this);
    emit Tick();
    if (self) inTick_ = false;
    return true;
}

}  // namespace forms
