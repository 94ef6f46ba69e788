// The TSR63123 window: the multi-function window of the light and infrared chip, without the
// proximity operations, the offset and the cover-glass features; its "Interrupt Batch" only
// stops a collection.
#pragma once

#include "panels/multifunction/multifunction_window.h"

class frmTSR63123 : public panels::mf::MultiFunctionWindow {
    Q_OBJECT
public:
    frmTSR63123();
    static frmTSR63123& Default() { return forms::Default<frmTSR63123>(); }
    static const panels::mf::MultiFunctionChip& ChipTable();
};
