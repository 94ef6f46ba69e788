#include "platform/clock/clock.h"

#include <chrono>
#include <thread>

namespace platform {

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

uint32_t SteadyClock::nowMs() { return static_cast<uint32_t>(nowUs() / 1000); }

void SteadyClock::sleepMs(uint32_t n) {
    if (n == 0) {
        std::this_thread::yield();
        return;
    }
    // End on the n-th millisecond boundary, as a 1 ms system timer does: a wait computed
    // from timeGetTime then ends on the tick it aims for.
    const uint64_t target = (nowUs() / 1000 + n) * 1000;
    const auto deadline = kEpoch + std::chrono::microseconds(target);
    // Sleep most of the way, then spin briefly for the boundary.
    if (target > nowUs() + 200) std::this_thread::sleep_until(deadline - std::chrono::microseconds(150));
    while (SteadyT::now() < deadline) {
    }
}

void SteadyClock::sleepUs(uint64_t us) {
    const auto deadline = SteadyT::now() + std::chrono::microseconds(us);
    if (us > 200) std::this_thread::sleep_until(deadline - std::chrono::microseconds(100));
    while (SteadyT::now() < deadline) {
    }
}

Clock& CurrentClock() { return *gClock; }
void SetClock(Clock* clock) { gClock = clock ? clock : &gSteady; }

uint32_t timeGetTime() { return gClock->nowMs(); }
uint32_t timeBeginPeriod(uint32_t) { return 0; }
uint32_t timeEndPeriod(uint32_t) { return 0; }
void Sleep(uint32_t ms) { gClock->sleepMs(ms); }

}  // namespace platform
