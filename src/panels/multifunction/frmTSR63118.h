// The TSR63118 window: the multi-function window with the proximity offset feature (the offset
// constants live in frmProxOff).
#pragma once

#include "panels/multifunction/multifunction_window.h"

class frmTSR63118 : public panels::mf::MultiFunctionWindow {
    Q_OBJECT
public:
    frmTSR63118();
    static frmTSR63118& Default() { return forms::Default<frmTSR63118>(); }
    static const panels::mf::MultiFunctionChip& ChipTable();

    // lblOffset = the offset constant for the current IR driver current and modulation at 12
    // bits, "0" at any other resolution.
    void Tally_Prox_Offset() override;
    void ChkSubract_Click();
    void lblOffset_DblClick();
    // Shows the interrupt development window (built on first use).
    void ShowInterruptWindow() override;

protected:
    // Exit also stops the interrupt window's test, which runs on this window's registers.
    void StopLoopsForExit() override;
};
