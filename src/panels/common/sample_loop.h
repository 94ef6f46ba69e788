// The sample loop every sensor window runs beside its paced collection: one measurement after
// another with the chip's sleeps between them, on the held link, until AbortRequested is set or
// a transfer fails (a pass that failed, or whose delay a stop cut short, stores nothing).
// The skeleton owns the link, the flags, the sample store's start and the order of a pass's
// queue service slot; the chip window gives its steps.
#pragma once

#include <functional>

class QLabel;

namespace panels {

struct SampleOptions {
    // true: the loop holds the link from start to end; false: each operation of a pass opens and
    // closes it by itself.
    bool holdsLink = true;
    // true: work queued before the start stays queued for the first pass to serve; false: the
    // start drops it.
    bool keepQueuedAtStart = false;
};

class SampleSteps {
public:
    virtual ~SampleSteps() = default;

    SampleOptions options;

    // Before the link is taken: operation, timing and reading captions.
    virtual void Prepare() = 0;
    // With the link held: captions and buttons of the running loop, timers off.
    virtual void Started() = 0;
    // One pass up to the queued work (the measurement, its sleeps, count, store and pin poll).
    virtual void Pass() = 0;
    // The queued register work, in the chip's order; called only while WritePending is set,
    // with WritePending already cleared.
    virtual void ServeQueued() = 0;
    // After the link is released and AbortRequested cleared: buttons back.
    virtual void Ended() = 0;
    // The status line that shows the run halted when a transfer fails.
    virtual QLabel* Status() = 0;
};

// One sample loop, from its start to its end.
void RunSampleLoop(SampleSteps& steps);

// Runs of the sample loop in progress.
int SampleDepth();
// A collection or a sample loop is running (in this window or a nested restart), or a script
// run of the script window.
bool LoopRunning();
// A window's own test or wait that holds the link (an interrupt test, say): while the scope
// lives an Exit waits for it, and runs once it has returned.
class LoopScope {
public:
    LoopScope();
    ~LoopScope();
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;
};

// Exit asked for while a loop runs: the loops end at their next check without starting another
// transfer or their chip's own end, and `finish` runs once the last of them has returned.
void FinishWhenLoopsEnd(std::function<void()> finish);
// An Exit waits for the loops to end.
bool ExitPending();
// A loop, test or wait is running that an Exit must let end first.
bool ExitMustWait();
// Runs a waiting Exit once no loop runs any more (the loops call it as they return).
void RunExitWhenIdle();
// Forgets a waiting Exit (tests, and a fresh start of the program state).
void ResetExitPending();

// A stop pressed while no loop runs has nothing to stop: the request lapses at once, so later
// option changes are written rather than queued for a loop that never comes.
void DropStopRequestWhenIdle();

}  // namespace panels
