/*
 * Describes the TSR63121 to the shared multi-function window. The constructor passes the chip
 * table to the base class, whose handlers consult it for addresses, factors and features. The one
 * behaviour added in code is the interrupt button, which opens the same window as on the TSR63118.
 */
#include "panels/multifunction/frmTSR63121.h"

#include "panels/multifunction/frm63118INTR.h"
#include "panels/multifunction/second_pair_layout.h"

const panels::mf::MultiFunctionChip& frmTSR63121::ChipTable() {
    // Operation 5, which ChkCover_Click selects, is absent from this operations list, so
    // coverGlass has to stay false to make that handler return early.
    static const panels::mf::MultiFunctionChip chip{
        .layoutCaption = QStringLiteral("TSR63121  Proximity  Sensor Evaluation Software"),
        .loadCaption = QStringLiteral("TSR63121  Sensor Evaluation Software : Revision "),
        .devices = {{QStringLiteral("TSR63121 ADR-44"), 0x88}},
        .pinToolTip = QStringLiteral("Samples the external interrupt pin (7) on the TSR63121"),
        .proxOffset = false,
        .operations = {0, 7, 6, 3, 2, 4},
        .developerOnlyOperations = {3, 2},
        .commandAddress = panels::Addr::Write,
        .powerDownFallback = 7,
        .proxIrSixteenBitDecode = true,
        .proxIrYields = 1,
        .kFactors = {1, 1, 1, 1},
        .coverGlass = false,
        .developerShowsProxIr = true,
        .scheme0ScaleMin2 = QStringLiteral("0000"),
        .drawing = panels::mf::SecondPairDrawing(),
        // "Prox-IR External Calculated" is in the layout, but no view shows it.
        .storedHidden = panels::mf::SecondPairStoredHidden() << QStringLiteral("OptMeasure_4"),
        .storedDisabled = panels::mf::SecondPairStoredDisabled(),
    };
    return chip;
}

frmTSR63121::frmTSR63121() : MultiFunctionWindow(ChipTable()) {}

void frmTSR63121::ShowInterruptWindow() {
    frm63118INTR::Default().Show();
}
