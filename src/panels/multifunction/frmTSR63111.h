// The TSR63111 window: the multi-function window without the proximity offset feature (no
// offset frame, no tally, no subtraction) and without the interrupt development window; its
// collection ends with the chip in its operation (no power-down).
#pragma once

#include "panels/multifunction/multifunction_window.h"

class frmTSR63111 : public panels::mf::MultiFunctionWindow {
    Q_OBJECT
public:
    frmTSR63111();
    static frmTSR63111& Default() { return forms::Default<frmTSR63111>(); }
    static const panels::mf::MultiFunctionChip& ChipTable();
};
