// The sample loop's steps the multi-function and light-and-proximity windows have alike: the
// status line, the start's captions and buttons, the queued work in their order, the end.
// Each window's own steps (the preparation and the pass) derive from it.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"

namespace panels {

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
    SampleRunControls controls() const {
        return {w_.Label18, w_.cmdSample, w_.Command4, w_.cmdCollectData, w_.cmdEndSampling, w_.cmdAbort};
    }

    Window& w_;
};

}  // namespace panels
