#include "panels/multifunction/frmTSR63111.h"

#include "panels/common/requests.h"

const panels::mf::MultiFunctionChip& frmTSR63111::ChipTable() {
    static const panels::mf::MultiFunctionChip chip{
        QStringLiteral("TSR63111  Multi-Function  Sensor Evaluation Software"),
        QStringLiteral("TSR63111  Multi-Function  Sensor Evaluation Software : Revision "),
        QStringLiteral("TSR63111 ADR-44"),
        QStringLiteral("Samples the external interrupt pin (7) on the TSR63111"),
        false,
        {0, 1, 2, 3, 4, 5, 6, 7},
        {1, 2, 3},
        panels::Addr::Read,
        panels::Addr::Read,
    };
    return chip;
}

frmTSR63111::frmTSR63111() : MultiFunctionWindow(ChipTable()) {}

void frmTSR63111::EndOfRun() {
    panels::Messages();
    cmdSample->setEnabled(true);
    Command4->setVisible(true);
}
