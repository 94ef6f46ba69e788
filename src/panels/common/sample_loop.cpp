#include "panels/common/sample_loop.h"

#include "link/link_state.h"
#include "panels/common/collect_loop.h"
#include "panels/common/loop_pass.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/tool_windows.h"
#include "platform/forms/widgets.h"

namespace panels {

namespace {
int gSampleDepth = 0;
int gOtherLoops = 0;
std::function<void()> gExitFinish;
}  // namespace

LoopScope::LoopScope() {
    ++gOtherLoops;
}

LoopScope::~LoopScope() {
    --gOtherLoops;
    RunExitWhenIdle();
}

void FinishWhenLoopsEnd(std::function<void()> finish) {
    gExitFinish = std::move(finish);
}

bool ExitPending() {
    return static_cast<bool>(gExitFinish);
}

void ResetExitPending() {
    gExitFinish = nullptr;
}

void RunExitWhenIdle() {
    if (!gExitFinish || ExitMustWait()) return;
    auto finish = std::move(gExitFinish);
    gExitFinish = nullptr;
    finish();
}

int SampleDepth() {
    return gSampleDepth;
}

bool LoopRunning() {
    return gSampleDepth > 0 || CollectDepth() > 0 || lnk::Shared().ScriptRuns > 0;
}

bool ExitMustWait() {
    // Only the sensor loops call back once they return; a running script ends on the abort that
    // Exit sets, without that call, so an Exit waiting for it would never run.
    return gSampleDepth > 0 || CollectDepth() > 0 || gOtherLoops > 0;
}

void DropStopRequestWhenIdle() {
    if (!LoopRunning()) lnk::Shared().AbortRequested = false;
}

namespace {
void runSampleLoop(SampleSteps& steps);
}

void RunSampleLoop(SampleSteps& steps) {
    runSampleLoop(steps);
    RunExitWhenIdle();
}

namespace {
void runSampleLoop(SampleSteps& steps) {
    struct Depth {
        Depth() { ++gSampleDepth; }
        ~Depth() { --gSampleDepth; }
        forms::PacedTexts texts;  // as a collection's
    } depth;
    lnk::SharedState& S = lnk::Shared();
    PanelStateRec& P = PanelState();

    const bool hold = steps.options.holdsLink;
    steps.Prepare();
    // An Exit pressed while the loop prepared (its button still shows then): no link, no pass.
    if (ExitPending()) {
        S.AbortRequested = false;
        steps.Ended();
        return;
    }
    if (hold) {
        if (!S.KeepConnected) {
            ConsoleConnect();
            Messages();
        }
        S.KeepConnected = true;
    }
    Messages();
    steps.Started();

    S.AbortRequested = false;
    if (!steps.options.keepQueuedAtStart) P.WritePending = false;
    P.SampleCount = 0;
    P.SampleBuf.fill(1);
    P.SampleBuf2.fill(1);

    while (!S.AbortRequested && !ExitPending()) {
        const PassRecord pass;
        steps.Pass();
        // The first failed or refused transfer ends the run; a pass that a stop cut short, or
        // whose reading failed, is not kept.
        if (pass.Spoiled()) {
            pass.Restore();
            if (pass.Failed()) {
                S.AbortRequested = true;
                ReportFailedPass(steps.Status());
            }
            break;
        }
        if (P.WritePending && !ExitPending()) {
            P.WritePending = false;
            steps.ServeQueued();
        }
    }

    // The loop took the link for itself, and gives it back even when the user held it before.
    if (hold) {
        ConsoleDisconnect();
        S.KeepConnected = false;
    }
    Messages();
    S.AbortRequested = false;
    steps.Ended();
}
}  // namespace

}  // namespace panels
