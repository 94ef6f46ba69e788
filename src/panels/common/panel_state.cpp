/*
 * Keeps one record in static storage and hands it out by reference, so a reset assigns defaults in
 * place and references already taken stay valid.
 */
#include "panels/common/panel_state.h"

#include "link/link_state.h"
#include "panels/common/sample_loop.h"
#include "plot/modwaveform_als.h"

namespace panels {

namespace {
PanelStateRec gPanel;
}

PanelStateRec& PanelState() {
    return gPanel;
}

int32_t& CurrentSample() {
    PanelStateRec& P = PanelState();
    // The index is clamped: -1 gives slot 0, 1011 gives slot 1010.
    return P.SampleBuf[P.SampleCount < 0 ? 0 : P.SampleCount > kSampleLast ? kSampleLast : P.SampleCount];
}

void ResetPanelState() {
    gPanel = PanelStateRec{};
}

void ResetSharedState() {
    lnk::ResetLinkState();
    plot::ResetWaveform();
    ResetPanelState();
    ResetExitPending();
}

}  // namespace panels
