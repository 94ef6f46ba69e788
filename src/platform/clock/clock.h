// One monotonic millisecond clock for the whole program: timeGetTime, Sleep and the
// simulated board's transfer time all read it, so tests can put a fake clock in its place.
// No Qt here.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like the system's clock.
    virtual uint32_t nowMs() = 0;
    // Microseconds, for the simulated board's transfer time and benchmarks.
    virtual uint64_t nowUs() = 0;
    // Block until the n-th millisecond boundary after the call (n = 0 only yields the CPU).
    virtual void sleepMs(uint32_t n) = 0;
    // Block for about us microseconds.
    virtual void sleepUs(uint64_t us) = 0;
};

// The real clock: steady_clock, with sleeps that end on millisecond boundaries.
class SteadyClock : public Clock {
public:
    uint32_t nowMs() override;
    uint64_t nowUs() override;
    void sleepMs(uint32_t n) override;
    void sleepUs(uint64_t us) override;
};

// How long before a millisecond boundary a precise sleep hands over to a spin. The kernel ends
// a sleep some µs after the time asked for; the spin has to cover that lateness and no more,
// since every µs of it is CPU. So the window follows the lateness measured on the last sleeps:
// it widens at once to a late wake (up to kMaxUs: a machine that wakes later than that is
// loaded, and a longer spin would cost more than it saves) and narrows slowly while wakes
// come early.
class SpinWindow {
public:
    static constexpr uint64_t kMaxUs = 60;
    static constexpr uint64_t kMarginUs = 5;
    // A sleep asked to end at some time ended lateUs after it.
    void note(int64_t lateUs);
    uint64_t us() const;

private:
    double lateUs_ = double(kMaxUs);  // the measured lateness, quick up, slow down
};

// A clock that moves only when slept on or advanced: tests that must not depend on real time.
class FakeClock : public Clock {
public:
    explicit FakeClock(uint64_t startUs = 0) : us_(startUs) {}
    uint32_t nowMs() override { return static_cast<uint32_t>(us_ / 1000); }
    uint64_t nowUs() override { return us_; }
    void sleepMs(uint32_t n) override {
        ++sleeps_;
        if (n > 0) us_ = (us_ / 1000 + n) * 1000;
    }
    void sleepUs(uint64_t us) override { us_ += us; }
    void advanceMs(uint32_t ms) { us_ += uint64_t(ms) * 1000; }
    void advanceUs(uint64_t us) { us_ += us; }
    int sleeps() const { return sleeps_; }

private:
    uint64_t us_;
    int sleeps_ = 0;
};

Clock& CurrentClock();
// Replaces the clock (nullptr restores the real one); the caller keeps ownership.
void SetClock(Clock* clock);

// The system calls the pacing code uses.
uint32_t timeGetTime();
uint32_t timeBeginPeriod(uint32_t periodMs);  // returns 0; resolution is always 1 ms here
uint32_t timeEndPeriod(uint32_t periodMs);
void Sleep(uint32_t ms);

}  // namespace platform
