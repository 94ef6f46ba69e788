// The TSR63113 window: the light-only design's second chip table, with its 15-bit resolutions,
// its ranges, the timed reset, the register poll and the window-owned transfers.
#pragma once

#include "panels/lightonly/lightonly_window.h"

class frmTSR63113 : public panels::lo::LightOnlyWindow {
    Q_OBJECT
public:
    frmTSR63113();
    static frmTSR63113& Default() { return forms::Default<frmTSR63113>(); }
    static const panels::lo::LightOnlyChip& ChipTable();
};
