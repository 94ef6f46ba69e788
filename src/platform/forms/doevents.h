// Yielding to the event loop, as the classic runtime's DoEvents does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace forms {

// One pass of the event loop; also pumps the USB kit's notifications.
void DoEvents();

// The one input hold. While one exists, the user's input for every window (mouse, wheel, keys,
// touch) waits, whatever its receiver: the top-level window the window system hands it to, or
// a control it is sent to. When the last one ends it is delivered in the order it came, behind
// what the event loop holds now, so a control that was on its way to a press sees that press
// first. Held: an exchange with the adapter (TransferScope), a got-focus or lost-focus handler
// (the press that moved the focus reaches its control only after them), a timer tick's own
// link open (HoldInputUntilTickReturns in timer.h). Nests.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
};
// True while an InputHold exists.
bool InputHeld();

// A yield made while an adapter transfer is on its way: user input waits for the next
// ordinary yield and timer-driven operations skip their tick (see TransferInFlight), so two
// operations never share one transfer record.
void DoEventsInTransfer();

// True while an exchange holds the transfer record (inside a TransferScope).
bool TransferInFlight();

// Marks an exchange (request and its reply) in flight for its lifetime, and holds the input
// meanwhile; nests.
class TransferScope {
public:
    TransferScope();
    ~TransferScope();
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

private:
    InputHold hold_;
};

// How many event deliveries (yields and responsive sleeps) the code running now is nested in:
// a handler run inside a yield is one deeper than the code that yielded.
int EventDepth();

// A shown window repaints at most once per display frame (16 ms), however often it changes and
// whatever the number of yields in between; the last state always reaches the screen, at the
// first yield (or idle moment of the program) once its frame is due.

// While one exists, no window repaints: the changes wait until the last hold ends.
class PaintHold {
public:
    PaintHold();
    ~PaintHold();
    PaintHold(const PaintHold&) = delete;
    PaintHold& operator=(const PaintHold&) = delete;
};
// Sends every held repaint at the next yield, frame or not (a loop that has ended shows its
// last state at once).
void FlushPaints();
// Whether the window has changes that have not reached the screen yet.
bool PaintDeferred(const QWidget* window);

// Sleeps as platform::Sleep(ms) does (to the ms-th millisecond boundary after the call) while
// the program stays responsive: each event is handled as it comes, and the sleep ends early
// once `stopped` says so. With no widgets in onlyInputTo every event runs as in a yield;
// otherwise the sleep counts as a transfer in flight (timer-driven operations skip their tick)
// and user input waits for the next ordinary yield, except input to those widgets (the stop
// buttons: a click on them, or a key while one has the focus, however it is delivered), so
// only they and the repaints act. Not a yield: the count, the hook and the kit's
// notifications are left to the next DoEvents. On a test clock it steps a millisecond at a time.
void SleepResponsive(uint32_t ms, const std::function<bool()>& stopped = {},
                     const std::vector<QWidget*>& onlyInputTo = {});

// Number of DoEvents passes since start (tests count yields with it).
long long YieldCount();
// Called at the start of every yield; tests use it to act "from inside" a yield.
void SetYieldHook(std::function<void()> hook);

}  // namespace forms
