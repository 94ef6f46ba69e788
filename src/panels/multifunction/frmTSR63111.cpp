/*
 * Supplies the chip description that sets the shared multi-function window up for the TSR63111.
 */
#include "panels/multifunction/frmTSR63111.h"

const panels::mf::MultiFunctionChip& frmTSR63111::ChipTable() {
    // Built on the first call and kept until the program ends, so the reference given to the base
    // constructor stays valid for every window.
    static const panels::mf::MultiFunctionChip chip{
        .layoutCaption = QStringLiteral("TSR63111  Multi-Function  Sensor Evaluation Software"),
        .loadCaption = QStringLiteral("TSR63111  Multi-Function  Sensor Evaluation Software : Revision "),
        .devices = {{QStringLiteral("TSR63111 ADR-44"), 0x88}},
        .pinToolTip = QStringLiteral("Samples the external interrupt pin (7) on the TSR63111"),
        .proxOffset = false,
        .operations = {0, 1, 2, 3, 4, 5, 6, 7},
        .developerOnlyOperations = {1, 2, 3},
    };
    return chip;
}

frmTSR63111::frmTSR63111() : MultiFunctionWindow(ChipTable()) {}
