/*
 * Yields until a timer handler has counted elapsedMs past the limit, with the clock as a second
 * way out if the timer gets switched off.
 */
#include "panels/common/timed_wait.h"

#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "platform/clock/clock.h"
#include "platform/forms/doevents.h"
#include "platform/forms/timer.h"

namespace panels {

bool WaitTimedTicks(forms::Timer& timer, int32_t& elapsedMs, int32_t limitMs) {
    elapsedMs = 0;
    timer.setEnabled(true);
    const int32_t tick = timer.Interval() > 0 ? timer.Interval() : 1;
    // For a limit of 1000 and a tick of 25 this is (40 + 1) * 25 = 1025 ms.
    const uint32_t span = static_cast<uint32_t>((limitMs / tick + 1) * tick);
    const uint32_t start = platform::timeGetTime();
    // Unsigned subtraction keeps the difference right when timeGetTime wraps to 0.
    const auto late = [&] { return platform::timeGetTime() - start >= span; };
    while (elapsedMs <= limitMs && !ExitPending()) {
        // While the timer stays enabled the deadline is ignored, so late ticks can stretch the
        // wait.
        if (!timer.Enabled() && late()) break;
        Messages();
        // Between yields the program stays responsive without spinning a core for the second.
        if (elapsedMs <= limitMs && !ExitPending())
            forms::SleepResponsive(1, [&] { return elapsedMs > limitMs || ExitPending(); });
    }
    timer.setEnabled(false);
    if (ExitPending()) return false;
    Messages();
    return true;
}

}  // namespace panels
