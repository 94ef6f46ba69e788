// The classic timer control over QTimer: an interval and an enabled flag, ticking only through
// the event loop (so its handler runs inside whatever yield is under way).
//
// A tick is skipped while an adapter transfer is in flight (only one operation holds the
// transfer record at a time), after the program end was requested, and while this timer's
// own handler is still running further up the stack (it yielded): a handler never re-enters
// itself. A tick that comes while another timer's tick holds the input (see
// HoldInputUntilTickReturns) waits, and runs once that tick has returned.
#pragma once

#include <QObject>
#include <QTimer>

namespace forms {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr, int intervalMs = 0, bool enabled = false);

    // Interval 0 stops the ticks; a new interval while running restarts the count.
    void setInterval(int ms);
    int Interval() const { return interval_; }
    void setEnabled(bool on);
    bool Enabled() const { return enabled_; }
    // Enabled with a non-zero interval.
    bool IsRunning() const { return timer_.isActive(); }

    // One tick through the rules above, as the event loop would deliver it; true when Tick ran.
    // Tests drive timers with it instead of waiting for real time.
    bool Fire();
    int SkippedTicks() const { return skipped_; }

signals:
    void Tick();

private:
    void apply();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
    bool inTick_ = false;
    int skipped_ = 0;
};

// Called from a timer's tick itself (not from input or another tick handled inside one of its
// yields): from now until the tick returns, the user's input (InputHold) and the other timers'
// ticks wait, and are delivered after it in order. An operation whose click lands in a tick's
// yields would otherwise run inside the tick, on what the tick has half done (a link it is
// still opening). False, and nothing held, when no tick is running at this level.
bool HoldInputUntilTickReturns();

}  // namespace forms
