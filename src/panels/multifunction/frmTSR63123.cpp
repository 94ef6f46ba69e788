/*
 * Supplies the TSR63123 chip table to the shared multi-function window and adds no handlers of its
 * own, so the base class behaviour applies throughout.
 */
#include "panels/multifunction/frmTSR63123.h"

#include "panels/multifunction/second_pair_layout.h"

const panels::mf::MultiFunctionChip& frmTSR63123::ChipTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The designated initializers have to follow the member order of MultiFunctionChip.
    static const panels::mf::MultiFunctionChip chip{
        .layoutCaption = QStringLiteral("TSR63123  Multi-Function  Sensor Evaluation Software"),
        .loadCaption = QStringLiteral("TSR63123 Sensor Evaluation Software : Revision "),
        .devices = {{QStringLiteral("TSR63123 ADR-44"), 0x88}},
        .pinToolTip = QStringLiteral("Samples the external interrupt pin (7) on the TSR63123"),
        .proxOffset = false,
        .operations = {0, 5, 6, 1, 2},
        .developerOnlyOperations = {1, 2},
        .commandAddress = panels::Addr::Read,
        .powerDownFallback = 5,
        .proxIrSixteenBitDecode = true,
        .kFactors = {1, 1, 1, 1},
        .coverGlass = false,
        .developerShowsProxIr = true,
        .drawing = panels::mf::SecondPairDrawing(),
        .storedHidden = panels::mf::SecondPairStoredHidden(),
        .storedDisabled = panels::mf::SecondPairStoredDisabled(),
    };
    return chip;
}

frmTSR63123::frmTSR63123() : MultiFunctionWindow(ChipTable()) {}
