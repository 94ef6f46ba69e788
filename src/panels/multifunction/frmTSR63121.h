// The TSR63121 window: the multi-function window of the infrared and proximity chip, without
// the light operations, the offset and the cover-glass features. Its register 0/1, sync,
// one-shot and threshold writes carry the write address byte; "Interrupt Batch" opens the
// interrupt development window, which drives the TSR63118 window, not this one.
#pragma once

#include "panels/multifunction/multifunction_window.h"

class frmTSR63121 : public panels::mf::MultiFunctionWindow {
    Q_OBJECT
public:
    frmTSR63121();
    static frmTSR63121& Default() { return forms::Default<frmTSR63121>(); }
    static const panels::mf::MultiFunctionChip& ChipTable();

    void ShowInterruptWindow() override;
};
