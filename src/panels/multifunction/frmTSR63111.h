// The TSR63111 window: the multi-function window without the proximity offset feature (no
// offset frame, no tally, no subtraction) and without the interrupt development window.
#pragma once

#include "panels/multifunction/multifunction_window.h"

class frmTSR63111 : public panels::mf::MultiFunctionWindow {
    Q_OBJECT
public:
    frmTSR63111();
    static frmTSR63111& Default() { return forms::Default<frmTSR63111>(); }
    static const panels::mf::MultiFunctionChip& ChipTable();

protected:
    // The end of a collection: the messages run once and the buttons come back; the chip keeps
    // its operation (no power-down).
    void EndOfRun() override;
};
