// The steps outside the loops the multi-function and light-and-proximity windows have alike,
// each taken where the window has it: the wiring of the register and run buttons, and of the
// load the register image's start, the chart's start and the default options.
#pragma once

#include <QObject>
#include <QPushButton>

#include "panels/common/chart.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/panel_state.h"
#include "panels/common/register_panel.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "platform/forms/convert.h"
#include "plot/modwaveform_als.h"

namespace panels {

// The measurement and register buttons: Prox-IR, sync, the reads and the two command writes.
template <class Window>
void WirePairedRegisterButtons(Window& w) {
    QObject::connect(w.cmdProx_IR, &QPushButton::clicked, &w, [&w] { w.cmdProx_IR_Click(); });
    QObject::connect(w.cmdSync, &QPushButton::clicked, &w, [&w] { w.cmdSync_Click(); });
    QObject::connect(w.cmdReadTB, &QPushButton::clicked, &w, [&w] { w.cmdReadTB_Click(); });
    QObject::connect(w.cmdRead_ADC, &QPushButton::clicked, &w, [&w] { w.cmdRead_ADC_Click(); });
    QObject::connect(w.cmdRead_All, &QPushButton::clicked, &w, [&w] { w.cmdRead_All_Click(); });
    QObject::connect(w.cmdSetControl, &QPushButton::clicked, &w, [&w] { w.cmdSetControl_Click(); });
    QObject::connect(w.cmdSetCommand, &QPushButton::clicked, &w, [&w] { w.cmdSetCommand_Click(); });
}

// The collection's and the sampling run's buttons.
template <class Window>
void WirePairedRunButtons(Window& w) {
    QObject::connect(w.cmdCollectData, &QPushButton::clicked, &w, [&w] { w.cmdCollectData_Click(); });
    QObject::connect(w.cmdSample, &QPushButton::clicked, &w, [&w] { w.cmdSample_Click(); });
    QObject::connect(w.cmdStopData, &QPushButton::clicked, &w, [&w] { w.cmdStopData_Click(); });
    QObject::connect(w.cmdEndSampling, &QPushButton::clicked, &w, [&w] { w.cmdEndSampling_Click(); });
    // A Terminate pressed while nothing runs has nothing to stop (Exit's call keeps the request).
    QObject::connect(w.cmdAbort, &QPushButton::clicked, &w, [&w] {
        w.cmdAbort_Click();
        DropStopRequestWhenIdle();
    });
}

// The register image's start, 00 00 FF 00, with registers 0 and 1 shown in the panel.
inline void LoadPairedRegisters(RegisterPanel& panel) {
    PanelStateRec& P = PanelState();
    P.RegShadow[0] = 0x00;
    P.RegShadow[1] = 0x00;
    P.RegShadow[2] = 0xFF;
    P.RegShadow[3] = 0x00;
    panel.ShowRegister(0, P.RegShadow[0]);
    panel.ShowRegister(1, P.RegShadow[1]);
}

// ScaleMax from the chart's scale box, the value labels from it on both sides, the trace
// cleared and the background saved, ShpAttach green; then the grid drawn and saved again, so
// that every later clear keeps it.
template <class Window>
void StartPairedChart(Window& w) {
    PanelStateRec& P = PanelState();
    plot::WaveformState& W = plot::Waveform();
    W.ScaleMax = forms::CLng(forms::Val(w.Chart->txtScale->text()) + 1).value_or(W.ScaleMax);
    FillValueLabels(P.ValueLabels, 0, W.ScaleMax);
    P.ValueLabels2 = P.ValueLabels;

    for (int i = 1; i < plot::kTraceLength; ++i) W.PlotTrace[i] = 1;
    plot::SavePlotBackground(*w.Picture1);
    Paint(w.ShpAttach, ColorGood());
    Messages(2);
    w.Chart->cmdWaveformINit_Click();
    Messages();
}

// The default options. Selecting one runs its handler when it was not selected; the explicit
// call follows in any case. Then the command and control registers are written.
template <class Window>
void SelectPairedDefaults(Window& w) {
    w.OptITime_Click(1);
    SelectAndCall(w.OptPSrc, 1, [&w](int i) { w.OptPSrc_Click(i); });
    SelectAndCall(w.OptMFreq, 3, [&w](int i) { w.OptMFreq_Click(i); });
    w.cmdSetCommand_Click();
    w.cmdSetControl_Click();
}

}  // namespace panels
