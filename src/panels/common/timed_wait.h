// The timed waits of the resets: the window's timer counts ElapsedMs while the handler yields,
// and the wait ends once the count has passed its limit.
#pragma once

#include <cstdint>

namespace forms {
class Timer;
}

namespace panels {

// Sets elapsedMs to 0, enables the timer (whose tick adds its interval to elapsedMs) and yields
// while elapsedMs is at most limitMs, then disables the timer and yields once. A loop that
// stops the timer meanwhile would leave the count standing for ever: the wait then ends on its
// own deadline, the ticks' worth of time after its start (41 ticks of 25 ms for 1000). An Exit
// asked for ends it at once. True when the wait ran to its end, false when an Exit cut it short.
bool WaitTimedTicks(forms::Timer& timer, int32_t& elapsedMs, int32_t limitMs);

}  // namespace panels
