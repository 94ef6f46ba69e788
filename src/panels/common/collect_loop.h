// The paced real-time collection every sensor window runs: one skeleton with the chip's steps
// plugged in. The skeleton owns the order of a run (start, passes until CollectRunning is
// cleared, end), the timer resolution, the held link, the pacing wait, the queue service slot,
// the trigger slot and its marks, the chart point, the sample count and the scroll; a chip
// window gives what each step does on its own registers and controls.
//
// A restart (a handler that clears CollectRunning and asks for a new run from inside a yield)
// does not nest: the running call ends its pass there and runs the start sequence again, so a
// run keeps one frame on the stack however often it restarts, and one end sequence closes it.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/exchange.h"
#include "platform/forms/controls.h"
#include "platform/forms/widgets.h"

namespace forms {
class PictureBox;
}

namespace panels {

// The pacing wait's margins: it ends once the clock is within waitMarginMs of the deadline and
// sleeps in pieces that end sleepMarginMs before it.
struct PaceOptions {
    int32_t waitMarginMs = 4;
    int32_t sleepMarginMs = 3;
};

// What the pass that finds the run stopped at its trigger step still does, beyond reading and
// storing its sample.
enum class StoppedPass {
    StoresOnly,      // no trigger, no marks, no chart point, no count
    PlotsAndCounts,  // no trigger; the marks, the chart point and the count as in any pass
    Completes,       // the trigger too: the pass runs as if the run went on
};

// What differs between the chips' collections without being a step of its own.
struct CollectOptions {
    PaceOptions pace;
    uint32_t fullChartSleepMs = 1;  // after each scroll once the trace fills the chart
    bool intervalEveryPass = true;  // false: the interval box is read at the start only
    // The end of a run: false releases the link first, then gives the buttons back (EndRun);
    // true gives the buttons back first.
    bool restoreBeforeRelease = false;
    // true: a pass serves the queued work whenever WritePending is set, also in the pass that
    // found the run stopped; false: only while the run goes on.
    bool serveQueuedWhenStopped = false;
    StoppedPass stoppedPass = StoppedPass::StoresOnly;
};

// The values local to one run (a restart starts them afresh).
struct CollectRun {
    int32_t interval = 0;    // ms between triggers
    uint32_t startMark = 0;  // the clock at the start, then right after the previous trigger
    uint32_t passMark = 0;   // the clock right after this pass's trigger
    uint32_t deadline = 0;   // when the next pass may read
    double every25 = 0;      // counter of the "Every 25 Rdgs" snapshot
    long passes = 0;         // passes begun in this run
};

// What a chip window plugs into the skeleton. Every step runs on the window thread and may
// yield; the skeleton tests CollectRunning exactly where the loop does.
class CollectSteps {
public:
    virtual ~CollectSteps() = default;

    CollectOptions options;

    // Before anything else of a start or a restart: false refuses it (the step shows why), and
    // a refused first start changes nothing.
    virtual bool MayStart() { return true; }

    // The interval box's number as whole ms; nullopt when it does not convert (the run keeps
    // the interval it has).
    virtual std::optional<int32_t> IntervalMs() = 0;
    // Start steps after the timer resolution and before CollectRunning is set: the chip's
    // writes, flags, captions, buttons, sample store and statistics. May change run.interval.
    virtual void StartRun(CollectRun& run) = 0;
    // Right after CollectRunning is set, before the start mark (labels shown, poll timer off).
    virtual void RunStarted() {}

    // Top of a pass, before the wait (the light-only windows poll the pin here).
    virtual void BeginPass(CollectRun&) {}
    // Whether this pass waits for its deadline (a one-shot operation times itself).
    virtual bool Paced() { return true; }
    // From the end of the wait to the queued work: the time box, the reading, its store, the
    // statistics and the pin poll.
    virtual void TakeSample(CollectRun& run) = 0;
    // The queued register work, in the chip's order; called only while WritePending is set (and
    // CollectRunning too, unless options.serveQueuedWhenStopped), with WritePending cleared.
    virtual void ServeQueued() = 0;
    // The trigger of the next conversion.
    virtual void Trigger() = 0;
    // After the trigger's marks (run.passMark, run.deadline): the trigger time box.
    virtual void Triggered(CollectRun&) {}
    // The chart row for this pass's reading, before the clamp; nullopt keeps the last point.
    virtual std::optional<int32_t> ChartRow() = 0;
    // The "Captured Readings" count once more than ten samples are in.
    virtual void ShowCount(int32_t captured) = 0;
    // The rest of a pass after the scroll: reading box, peak, range switching, re-scale.
    virtual void FinishPass(CollectRun&) {}

    // The end of a run: AbortRequested cleared, then the buttons and captions (EndRun), with the
    // link released before or after them as options.restoreBeforeRelease says; then AfterRun.
    virtual void EndRun() = 0;
    // Gives back the link the run held: KeepConnected cleared, the console's disconnect, a yield.
    virtual void ReleaseLink();
    // What the chip does last, once its buttons are back.
    virtual void AfterRun() {}

    // The chart the skeleton scrolls.
    virtual forms::PictureBox& Chart() = 0;
    // The status line that shows the run halted when a transfer fails.
    virtual QLabel* Status() = 0;
};

enum class CollectOutcome {
    Ran,         // the run went from its start to its end sequence
    Restarting,  // a run was in progress: it restarts once its current pass ends
    Refused,     // MayStart said no, or the window's sample loop runs (it holds the link)
};

// The collection handler, from its start to its end sequence.
CollectOutcome RunCollection(CollectSteps& steps);
// A restart has been asked for: the running pass should end at its next step.
bool RestartPending();

// The pacing wait: while the clock is before deadline - waitMargin, yield and sleep until
// sleepMargin ms before the deadline (signed comparisons, so a deadline in the past ends it at
// once). The sleep handles events as they come and ends once CollectRunning is cleared.
// True when it yielded.
bool WaitForDeadline(uint32_t deadline, const PaceOptions& pace = {});

// Chart rows (1 = top, 304 = bottom) for a reading against the scale; a negative span (minimum
// above maximum) turns the trace upside down. nullopt when the span is zero or the result does
// not fit, so the chart keeps its last point.
std::optional<int32_t> ChartRowFor(int32_t reading, int32_t scaleMin, int32_t scaleMax);
// The signed proximity variant: the reading shifted by the scale's minimum over ScaleSpan.
std::optional<int32_t> SignedChartRowFor(double reading, int32_t scaleMin, int32_t span);
int32_t ClampChartRow(int32_t row);

// The statistics boxes of a pass: (0)/(1) maximum, (2)/(3) minimum, (4)/(5) the snapshot every
// 26th pass, each as decimal text and hex.
void UpdateStatistics(int32_t value, const QString& text, const QString& hex,
                      forms::ControlArray<forms::TextBox>& boxes, double& every25);
// Running extremes back to their start values and boxes 0..last emptied.
void ClearStatistics(forms::ControlArray<forms::TextBox>& boxes, int last);

// The text of the high and low reply byte: upper-case hex, the low byte two digits, the whole
// padded to four ("0A3F").
QString ReadingHex(uint8_t high, uint8_t low);

// The start of a run's store: the trace back to the bottom row and its background restored,
// the newest column the start of the scroll, no sample counted and every slot of both sample
// arrays 1.
void ClearRunStore(forms::PictureBox& chart);
// The automatic ranges' counters of a run back to their start: no reading out of range, the
// peak at its lowest, the next range and driver current the present ones.
void ResetRunRanges();

// The start's writes and settings: both registers written from their boxes, the conversion
// delay from its box (a text beyond 16 bits keeps the last), the interval box shown, or hidden
// with no first wait in a paired operation, and the scale's span.
void StartWrites(CollectRun& run, const std::function<void()>& writeCommand,
                 const std::function<void()>& writeControl, const forms::TextBox* delayBox,
                 forms::TextBox* intervalBox);

// The direct reading of a pass: in a one-shot operation the command write that starts the
// conversion and a yield; in external timing with the first sync asked for, its delay and the
// sync; in a one-shot operation the conversion wait; then the data read as one exchange.
// syncDelay and conversionWait are false when a stop cut them short. nullopt when an Exit came
// in the yield or a stop cut a delay short (no more transfers).
struct DirectReading {
    bool once = false;
    bool syncFirst = false;
    std::function<void()> writeCommand;
    std::function<bool()> syncDelay;
    std::function<void()> sync;
    std::function<bool()> conversionWait;
    uint8_t address = 0;
    uint8_t dataRegister = 0;
    uint32_t replyLength = 3;
};
std::optional<lnk::Reply> TakeDirectReading(const DirectReading& d);

// A box a pass fills every time: one whose text stays is not repainted.
template <class Box>
void ShowIfChanged(Box* box, const QString& text) {
    if (box->text() != text) box->setText(text);
}

// Runs of RunCollection in progress: 1 while a collection runs, however often it restarted.
int CollectDepth();

// Where a paced pass's wait ended: the deadline it waited for and the clock (µs) on return.
// The benchmark of the pacing watches it; nothing in the program does.
struct PaceSample {
    uint32_t deadline = 0;
    uint64_t wokeUs = 0;
};
void SetPaceProbe(std::function<void(const PaceSample&)> probe);

}  // namespace panels
