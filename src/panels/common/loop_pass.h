// What a loop's pass keeps when it cannot finish: a pass in which a transfer failed or was
// refused, or whose delay a stop cut short, stores nothing (its reading was never measured),
// and the loop ends there. The delay boxes' waits live here too: they repaint, let the stop
// buttons act and end as soon as the running loop is asked to stop.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QWidget;

namespace panels {

// The running loop has been asked to stop: a collection by CollectRunning cleared or a restart,
// a sampling loop by AbortRequested; an Exit stops either. False while no loop runs.
bool LoopStopRequested();

// A delay box's wait of ms milliseconds inside a loop: the window repaints, only the stop
// buttons take input, and the wait ends as soon as LoopStopRequested. False when a stop cut it
// short; the pass that made it then stores nothing.
bool WaitDelay(uint32_t ms, const std::vector<QWidget*>& stopButtons);

// While one lives, the delay waits end only on an Exit: the flush after a range switch leaves
// the chip on its new range whatever the run does meanwhile.
class WholeDelays {
public:
    WholeDelays();
    ~WholeDelays();
    WholeDelays(const WholeDelays&) = delete;
    WholeDelays& operator=(const WholeDelays&) = delete;
};

// One pass as the loop sees it: taken at the pass's start, it tells whether a transfer failed
// since or a delay was cut short, and puts the sample store back as the pass found it.
class PassRecord {
public:
    PassRecord();
    // A transfer of the pass failed or was refused.
    bool Failed() const;
    // A delay of the pass ended on a stop.
    bool CutShort() const;
    bool Spoiled() const { return Failed() || CutShort(); }
    // SampleCount and the slots the pass may have written back to the pass's start.
    void Restore() const;

private:
    uint64_t failures_;
    uint64_t cuts_;
    int32_t count_;
    std::array<int32_t, 2> buf_{};
    std::array<int32_t, 2> buf2_{};
};

// A transfer failed or was refused since the running loop's pass began: the pass goes no
// further. False while no loop runs.
bool TransferFailedThisPass();

// The end of a loop at a failed or refused transfer: the status line shows the run halted and
// the console's log gets the one line that names the transfer (unless its routine logged it).
void ReportFailedPass(QLabel* status);

}  // namespace panels
