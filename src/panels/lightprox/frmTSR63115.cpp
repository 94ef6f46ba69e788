/*
 * Fills the table by which the shared light-and-proximity window builds itself, a function-local
 * static made on the first call, so the base constructor gets it complete.
 */
#include "panels/lightprox/frmTSR63115.h"

const panels::lp::LightProxLayout& frmTSR63115::LayoutTable() {
    static const panels::lp::LightProxLayout layout = [] {
        panels::lp::LightProxLayout l;
        l.caption = QStringLiteral("TSR63115  Multi-Function  Sensor Evaluation Software");
        // 0x88 is the 7-bit address 0x44 shifted left by one.
        l.devices = {{QStringLiteral("TSR63115 ADR-44"), 0x88}};
        // Top to bottom; "(Prox-IR) Calculated" stands above "Prox. Once".
        l.operations = {0, 1, 2, 4, 3, 5, 6, 8, 7, 9};
        l.hiddenOperations = {8, 9};
        l.reducedOperations = {3, 7};
        l.powerDownFallback = 5;  // "ALS Cont."
        return l;
    }();
    return layout;
}

frmTSR63115::frmTSR63115() : LightProxWindow(LayoutTable()) {}
