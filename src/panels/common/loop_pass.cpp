/*
 * Lets a loop recognise a pass that did not complete and undo what it stored. Two running numbers
 * carry this: the serial of the last transfer failure and the count of waits cut short. A
 * PassRecord copies both when it is built and later compares them for inequality, so nothing has
 * to be reset between passes. WaitDelay raises the cut count, and the record's constructor also
 * publishes the failure serial for TransferFailedThisPass.
 */
#include "panels/common/loop_pass.h"

#include <QLabel>
#include <algorithm>

#include "link/link_state.h"
#include "link/log.h"
#include "link/pipes.h"
#include "panels/common/collect_loop.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "platform/forms/doevents.h"

namespace panels {

namespace {
uint64_t gCuts = 0;
// A count rather than a flag, so that nested WholeDelays objects keep the waits whole until the
// last one is destroyed.
int gWhole = 0;
// The failure count at the start of the running loop's pass.
uint64_t gPassFailures = 0;

size_t slot(int32_t i) {
    // Clamped because a pass also asks for the slot after SampleCount, which can lie past the
    // store's end.
    return static_cast<size_t>(std::clamp(i, 0, kSampleLast));
}
}  // namespace

bool LoopStopRequested() {
    const lnk::SharedState& S = lnk::Shared();
    if (ExitPending()) return true;
    // A collection cannot start inside a sampling run, so a sampling loop is the innermost.
    if (SampleDepth() > 0) return S.AbortRequested;
    if (CollectDepth() > 0) return !S.CollectRunning || RestartPending();
    return false;
}

WholeDelays::WholeDelays() {
    ++gWhole;
}

WholeDelays::~WholeDelays() {
    --gWhole;
}

bool WaitDelay(uint32_t ms, const std::vector<QWidget*>& stopButtons) {
    const auto stop = [] { return gWhole > 0 ? ExitPending() : LoopStopRequested(); };
    forms::SleepResponsive(ms, stop, stopButtons);
    // The stop is asked again after the wait, so a request that arrives just as the time runs out
    // also counts as a cut.
    if (!stop()) return true;
    ++gCuts;
    return false;
}

PassRecord::PassRecord()
    : failures_(lnk::LastTransferFailure().serial), cuts_(gCuts), count_(PanelState().SampleCount) {
    // The latest record built sets this, so TransferFailedThisPass answers for the pass begun
    // last.
    gPassFailures = failures_;
    const PanelStateRec& P = PanelState();
    // A collection writes the slot at SampleCount, a sampling pass the next one.
    for (int k = 0; k < 2; ++k) {
        buf_[size_t(k)] = P.SampleBuf[slot(count_ + k)];
        buf2_[size_t(k)] = P.SampleBuf2[slot(count_ + k)];
    }
}

bool TransferFailedThisPass() {
    return LoopRunning() && lnk::LastTransferFailure().serial != gPassFailures;
}

bool PassRecord::Failed() const {
    return lnk::LastTransferFailure().serial != failures_;
}

bool PassRecord::CutShort() const {
    return gCuts != cuts_;
}

void PassRecord::Restore() const {
    PanelStateRec& P = PanelState();
    // Where the clamp made both offsets one slot, both copies hold the same value, so writing it
    // twice does no harm.
    for (int k = 1; k >= 0; --k) {
        P.SampleBuf[slot(count_ + k)] = buf_[size_t(k)];
        P.SampleBuf2[slot(count_ + k)] = buf2_[size_t(k)];
    }
    P.SampleCount = count_;
}

void ReportFailedPass(QLabel* status) {
    const lnk::TransferFailure& f = lnk::LastTransferFailure();
    if (!f.logged) lnk::LogError(f.line);
    if (status) status->setText(QStringLiteral("Data Collection Halted"));
}

}  // namespace panels
