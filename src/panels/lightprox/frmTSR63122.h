// The TSR63122 window: the light-and-proximity design's second layout, the chip without its
// light sensor; nothing else differs.
#pragma once

#include "panels/lightprox/lightprox_window.h"

class frmTSR63122 : public panels::lp::LightProxWindow {
    Q_OBJECT
public:
    frmTSR63122();
    static frmTSR63122& Default() { return forms::Default<frmTSR63122>(); }
    static const panels::lp::LightProxLayout& LayoutTable();
};
