// The TSR63103/4 window: the light-only design's reference chip table; nothing else differs.
#pragma once

#include "panels/lightonly/lightonly_window.h"

class frmTSR63103 : public panels::lo::LightOnlyWindow {
    Q_OBJECT
public:
    frmTSR63103();
    static frmTSR63103& Default() { return forms::Default<frmTSR63103>(); }
    static const panels::lo::LightOnlyChip& ChipTable();
};
