// The loop steps the multi-function and light-and-proximity windows have alike: of the sample
// loop the status line, the start's captions and buttons, the queued work in their order, the
// end, and the start of the preparation and of a pass; of a collection, the start of its
// readings. Each window's own steps (the preparation and the pass) derive from it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"

namespace panels {

// Register 0 without an operation (below `firstOperation`): the window's power-down fallback
// selected, and a yield.
template <class Window>
void SelectFallbackWithoutOperation(Window& w, uint8_t firstOperation) {
    if (PanelState().RegShadow[0] < firstOperation) {
        w.SelectPowerDownFallback();
        Messages();
    }
}

// A collection's readings at its start: the power-down fallback where register 0 has no
// operation, the reading boxes cleared, the first-sync box ticked under external timing.
template <class Window>
void StartPairedReadings(Window& w, uint8_t firstOperation) {
    SelectFallbackWithoutOperation(w, firstOperation);
    w.txtReading->clear();
    w.txtReading2->clear();
    w.txtReading3->clear();
    if (PanelState().ExternalTiming) w.ChkEOC1.setValue(0, 1);
}

template <class Window>
class PairedSampleSteps : public SampleSteps {
public:
    explicit PairedSampleSteps(Window& w) : w_(w) {}

    QLabel* Status() override { return w_.Label18; }

    void Started() override {
        if (PanelState().OnceMode) w_.Label9_0->setText(QStringLiteral("Delay Command to Sample"));
        ShowSampleRunStarted(controls());
        w_.Tmr_Integration->setEnabled(false);
    }

    void ServeQueued() override {
        PanelStateRec& P = PanelState();
        if (P.PendingControlWrite) w_.cmdSetControl_Click();
        if (P.PendingCommandWrite) w_.cmdSetCommand_Click();
        if (P.PendingReadBack) w_.Read_Registers();
    }

    void Ended() override { ShowSampleRunEnded(controls()); }

protected:
    // The preparation's start: the power-down fallback where register 0 has no operation, the
    // first-sync box ticked under external timing (and a yield), the hex box shown.
    void prepareStart(uint8_t firstOperation) {
        SelectFallbackWithoutOperation(w_, firstOperation);
        if (PanelState().ExternalTiming) {
            w_.ChkEOC1.setValue(0, 1);
            Messages();
        }
        w_.txtADHex->setVisible(true);
    }

    // A pass's start on the window's controls; `wait` waits out a delay box.
    SamplePassStart passStart(std::function<bool(const forms::TextBox*)> wait) {
        SamplePassStart s;
        s.pair = [this] { w_.cmdProx_IR_Click(); };
        s.writeCommand = [this] { w_.cmdSetCommand_Click(); };
        s.sync = [this] { w_.cmdSync_Click(); };
        s.wait = std::move(wait);
        s.syncTicked = [this] { return w_.ChkEOC1.Value(0) == 1; };
        s.syncDelay = w_.txtSync1Delay[0];
        s.delay = w_.txtSampling_Delay;
        s.hex = w_.txtADHex;
        s.counter = w_.lblLoop_Count;
        return s;
    }

    SampleRunControls controls() const {
        return {w_.Label18, w_.cmdSample, w_.Command4, w_.cmdCollectData, w_.cmdEndSampling, w_.cmdAbort};
    }

    Window& w_;
};

}  // namespace panels
