#include "panels/lightonly/frmTSR63103.h"

const panels::lo::LightOnlyChip& frmTSR63103::ChipTable() {
    static const panels::lo::LightOnlyChip chip = [] {
        panels::lo::LightOnlyChip c;
        c.caption = QStringLiteral("TSR63103/4  Ambient Light Sensor Evaluation Software");
        // The TSR63103 at 44, the TSR63104 at any of 40 to 47: the 7-bit address times 2.
        c.devices = {{QStringLiteral("TSR63103 ADR-44"), 0x88}};
        for (int a = 0x40; a <= 0x47; ++a)
            c.devices.push_back({QStringLiteral("TSR63104 ADR-") + QString::number(a, 16), uint8_t(a * 2)});
        c.measureList = {QStringLiteral("Diode 1"), QStringLiteral("Diode 2"), QStringLiteral("Difference")};
        c.measures = {0, 1, 2};
        c.resolutions = {"16", "12", "8", "4"};
        c.ranges = {"1k", "4k", "16k", "64k"};
        c.commandBoxes = {0, 1, 2, 3};
        c.shownCommandBoxes = {3};
        c.defaults = {0x80, 0x00, 0xFF, 0x00};
        c.limitCeiling = 65280;
        // Its load writes registers: Exit unloads it when loaded and never creates it.
        c.unloadOnExit = {QStringLiteral("frmTSR63113")};
        return c;
    }();
    return chip;
}

frmTSR63103::frmTSR63103() : LightOnlyWindow(ChipTable()) {}
