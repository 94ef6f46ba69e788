#include "panels/common/sample_loop.h"

#include "link/link_state.h"
#include "panels/common/collect_loop.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/tool_windows.h"

namespace panels {

namespace {
int gSampleDepth = 0;
}

int SampleDepth() {
    return gSampleDepth;
}

bool LoopRunning() {
    return gSampleDepth > 0 || CollectDepth() > 0 || lnk::Shared().ScriptRuns > 0;
}

void DropStopRequestWhenIdle() {
    if (!LoopRunning()) lnk::Shared().AbortRequested = false;
}

void RunSampleLoop(SampleSteps& steps) {
    struct Depth {
        Depth() { ++gSampleDepth; }
        ~Depth() { --gSampleDepth; }
    } depth;
    lnk::SharedState& S = lnk::Shared();
    PanelStateRec& P = PanelState();

    steps.Prepare();
    if (!S.KeepConnected) {
        ConsoleConnect();
        Messages();
    }
    S.KeepConnected = true;
    Messages();
    steps.Started();

    S.AbortRequested = false;
    P.WritePending = false;
    P.SampleCount = 0;
    P.SampleBuf.fill(1);
    P.SampleBuf2.fill(1);

    while (!S.AbortRequested) {
        steps.Pass();
        if (P.WritePending) {
            P.WritePending = false;
            steps.ServeQueued();
        }
    }

    // The loop took the link for itself, and gives it back even when the user held it before.
    ConsoleDisconnect();
    S.KeepConnected = false;
    Messages();
    S.AbortRequested = false;
    steps.Ended();
}

}  // namespace panels
