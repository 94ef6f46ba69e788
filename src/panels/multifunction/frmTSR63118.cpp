/*
 * Sets up the multi-function window for the TSR63118 from a chip table and adds the proximity
 * offset readout. Changes of driver current, modulation or resolution in the base window end in
 * Tally_Prox_Offset, which copies one of eight constants from frmProxOff into lblOffset. The
 * interrupt window is opened from here and is told to abort its test on exit.
 */
#include "panels/multifunction/frmTSR63118.h"

#include "panels/common/events.h"
#include "panels/multifunction/frm63118INTR.h"
#include "panels/multifunction/frmProxOff.h"

const panels::mf::MultiFunctionChip& frmTSR63118::ChipTable() {
    static const panels::mf::MultiFunctionChip chip{
        .layoutCaption = QStringLiteral("TSR63118  Multi-Function  Sensor Evaluation Software"),
        .loadCaption = QStringLiteral("TSR63118  Multi-Function  Sensor Evaluation Software : Revision "),
        .devices = {{QStringLiteral("TSR63118 ADR-44"), 0x88}},
        .pinToolTip = QStringLiteral("Samples the external interrupt pin (7) on the TSR63118"),
        .proxOffset = true,
        .operations = {0, 1, 2, 3, 4, 5, 6, 7},
        .developerOnlyOperations = {1, 2, 3},
        .powerDownAtEnd = true,
    };
    return chip;
}

frmTSR63118::frmTSR63118() : MultiFunctionWindow(ChipTable()) {
    connect(ChkSubract, &forms::CheckBox::Click, this, [this] { ChkSubract_Click(); });
    panels::OnDoubleClick(lblOffset, [this] { lblOffset_DblClick(); });
}

void frmTSR63118::Tally_Prox_Offset() {
    if (!OptITime.Value(1)) {
        lblOffset->setText(QStringLiteral("0"));
        return;
    }
    int k = -1;
    const int current = OptPSrc.Selected();
    // The constants lie in pairs, one pair per driver current: current 2 with modulation option 3
    // gives 2 * 2 + 1 = 5, so txtProxOff[5] is shown.
    if (current >= 0) k = 2 * current;
    if (OptMFreq.Value(3)) k += 1;
    if (k >= 0 && k <= 7)
        lblOffset->setText(frmProxOff::Default().txtProxOff[k]->text());
    else
        lblOffset->setText(QStringLiteral("0"));
}

void frmTSR63118::ChkSubract_Click() {
    Tally_Prox_Offset();
}

void frmTSR63118::lblOffset_DblClick() {
    frmProxOff::Default().Show();
}

void frmTSR63118::ShowInterruptWindow() {
    frm63118INTR::Default().Show();
}

void frmTSR63118::StopLoopsForExit() {
    SensorWindow::StopLoopsForExit();
    // Default() would build the window, so IsLoaded keeps an exit from creating it just to stop
    // it.
    if (forms::IsLoaded<frm63118INTR>()) frm63118INTR::Default().CaseTestAbort = true;
}
