#include "platform/clock/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

void SpinWindow::note(int64_t lateUs) {
    const double late = std::clamp(double(lateUs), 0.0, double(kMaxUs));
    if (late >= lateUs_)
        lateUs_ = late;
    else
        lateUs_ += (late - lateUs_) / 16;
}

uint64_t SpinWindow::us() const {
    return std::min(kMaxUs, static_cast<uint64_t>(lateUs_ + 0.5) + kMarginUs);
}

namespace {
using SteadyT = std::chrono::steady_clock;
const SteadyT::time_point kEpoch = SteadyT::now();
SteadyClock gSteady;
Clock* gClock = &gSteady;
}  // namespace

uint64_t SteadyClock::nowUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(SteadyT::now() - kEpoch).count());
}

uint32_t SteadyClock::nowMs() {
    return static_cast<uint32_t>(nowUs() / 1000);
}

namespace {
// The kernel may end a sleep up to the thread's timer slack late (50 µs by default) to merge
// wake-ups; a paced pass wants its tick, so the thread that sleeps asks for the least slack.
void leastTimerSlack() {
    thread_local const bool set = (prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL), true);
    (void)set;
}

thread_local SpinWindow tSpin;

// Sleeps on the monotonic clock (which steady_clock reads) until an absolute time, so a late
// start of the call does not move its end; an interrupted sleep goes on to the same time.
// How late it ended sets the next spins.
void sleepUntil(SteadyT::time_point until) {
    leastTimerSlack();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
    tSpin.note(std::chrono::duration_cast<std::chrono::microseconds>(SteadyT::now() - until).count());
}
}  // namespace

void SteadyClock::sleepMs(uint32_t n) {
    if (n == 0) {
        std::this_thread::yield();
        return;
    }
    // End on the n-th millisecond boundary, as a 1 ms system timer does: a wait computed
    // from timeGetTime then ends on the tick it aims for.
    const uint64_t target = (nowUs() / 1000 + n) * 1000;
    const auto deadline = kEpoch + std::chrono::microseconds(target);
    const auto spin = std::chrono::microseconds(tSpin.us());
    if (SteadyT::now() < deadline - spin) sleepUntil(deadline - spin);
    while (SteadyT::now() < deadline) {
    }
}

// The simulated board's transfer time: a real transfer costs the program no CPU while it is on
// the wire, so this one sleeps without a spin (its end may be a few tens of µs late).
void SteadyClock::sleepUs(uint64_t us) {
    sleepUntil(SteadyT::now() + std::chrono::microseconds(us));
}

Clock& CurrentClock() {
    return *gClock;
}
void SetClock(Clock* clock) {
    gClock = clock ? clock : &gSteady;
}

uint32_t timeGetTime() {
    return gClock->nowMs();
}
uint32_t timeBeginPeriod(uint32_t) {
    return 0;
}
uint32_t timeEndPeriod(uint32_t) {
    return 0;
}
void Sleep(uint32_t ms) {
    gClock->sleepMs(ms);
}

}  // namespace platform
