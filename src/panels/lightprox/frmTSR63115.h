// The TSR63115 window: the light-and-proximity design's first layout; nothing else differs.
#pragma once

#include "panels/lightprox/lightprox_window.h"

class frmTSR63115 : public panels::lp::LightProxWindow {
    Q_OBJECT
public:
    frmTSR63115();
    static frmTSR63115& Default() { return forms::Default<frmTSR63115>(); }
    static const panels::lp::LightProxLayout& LayoutTable();
};
