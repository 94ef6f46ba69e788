#include "panels/lightprox/frmTSR63122.h"

const panels::lp::LightProxLayout& frmTSR63122::LayoutTable() {
    static const panels::lp::LightProxLayout layout = [] {
        panels::lp::LightProxLayout l;
        l.caption = QStringLiteral("TSR63122  Multi-Function  Sensor Evaluation Software");
        l.devices = {{QStringLiteral("TSR63122 ADR-44"), 0x88}};
        // Top to bottom; no light operations ("ALS Once", "ALS Cont.").
        l.operations = {0, 6, 4, 3, 2, 8, 7, 9};
        l.hiddenOperations = {8, 9};
        l.reducedOperations = {3, 7};
        l.tallOperations = {4};  // "(Prox-IR) Calculated"
        // "IR Cont": the continuous operation both views offer, so a run from power down
        // measures at its interval as the TSR63115's "ALS Cont." does.
        l.powerDownFallback = 6;
        return l;
    }();
    return layout;
}

frmTSR63122::frmTSR63122() : LightProxWindow(LayoutTable()) {}
