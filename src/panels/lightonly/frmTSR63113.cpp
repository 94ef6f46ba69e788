/*
 * Supplies the values that make the shared light-only window a TSR63113 window; no behaviour is
 * coded here. ChipTable fills one table on its first call and hands out the same object
 * afterwards, and the constructor passes it to LightOnlyWindow, which builds its controls,
 * captions and load steps from it. A change of a value here therefore changes what that window
 * shows or sends.
 */
#include "panels/lightonly/frmTSR63113.h"

const panels::lo::LightOnlyChip& frmTSR63113::ChipTable() {
    using Chip = panels::lo::LightOnlyChip;
    // The lambda runs once, at the first call. The table then lives to the end of the program, so
    // the returned reference stays valid for every window built from it.
    static const Chip chip = [] {
        Chip c;
        c.caption = QStringLiteral("TSR63113  Ambient Light Sensor Evaluation Software");
        // 0x88 is the 7-bit address 0x44 times 2.
        c.devices = {{QStringLiteral("TSR63113 ADR-44"), 0x88}};
        // One measurement: the difference of the two diodes.
        c.measureList = {QStringLiteral("Light Count")};
        // 2 is the option number of "D1-D2" in MeasureField; buildControls selects it and hides
        // options 0 and 1.
        c.measures = {2};
        c.measureCaption = QStringLiteral("Light Count");
        c.pickSelectsMeasure = true;
        // The position is the register code: "15" is option 0 and sets bits 00, "3" is option 3
        // and sets bits 11.
        c.resolutions = {"15", "11", "7", "3"};
        c.ranges = {"2000", "8000", "32000", "128000"};
        c.commandBoxes = {0, 1, 2};
        c.shownCommandBoxes = {0, 1, 2};
        c.powerDownModeShown = true;
        c.externalTimeBaseShown = true;
        c.graphFrameShown = true;
        // R0 to R3 in order. 0x88 is kAdcEnable (0x80) with the D1-D2 code (0x08), so it agrees
        // with the preselected measurement.
        c.defaults = {0x88, 0x00, 0xFF, 0x00};
        // 127 x 256, the largest multiple of 256 that a 15-bit count can reach.
        c.limitCeiling = 32512;
        // Keyed by object name and applied over the captions the window was built with. A doubled
        // ampersand shows as one on a button.
        c.captions = {
            {QStringLiteral("Label22_0"), QStringLiteral("b000")},
            {QStringLiteral("Label22_1"), QStringLiteral("b001")},
            {QStringLiteral("Label22_2"), QStringLiteral("b010")},
            {QStringLiteral("Label22_3"), QStringLiteral("b011")},
            {QStringLiteral("Label22_4"), QStringLiteral("Meas")},
            {QStringLiteral("lblUH_0"), QStringLiteral("Upper Interrupt Limit b010")},
            {QStringLiteral("lblUH_1"), QStringLiteral("Lower Interrupt Limit b011")},
            {QStringLiteral("cmdSetCommand"), QStringLiteral("Write Command Register b000")},
            {QStringLiteral("cmdSetControl"), QStringLiteral("Write  Control Register b001")},
            {QStringLiteral("cmdSetIntHigh"), QStringLiteral("Write High Int Limit b010")},
            {QStringLiteral("cmdSetIntLow"), QStringLiteral("Write Low Int Limit b011")},
            {QStringLiteral("cmdRead_All"), QStringLiteral("Read Regs b000-011")},
            {QStringLiteral("cmdRead_Measurements"), QStringLiteral("Read Lux && ICycle b100-111")},
            {QStringLiteral("ChkCommand_1"), QStringLiteral("Power Down")},
            {QStringLiteral("ChkCommand_2"), QStringLiteral("External Time")},
            {QStringLiteral("OptMeasure_2"), QStringLiteral("Light Count")},
            {QStringLiteral("Label14"), QStringLiteral("Trig to Record Time")},
            {QStringLiteral("Label6"), QStringLiteral("Trigger to Trigger Time")},
            {QStringLiteral("cmdStopData"), QStringLiteral("Stop Real Time Data Acquisition")},
            {QStringLiteral("Command4"), QStringLiteral(" Exit")},
        };
        c.readingsCaption = QStringLiteral("  Reading             Integration");
        c.modesFollowBoxes = true;
        c.writesAtLoad = true;
        // 127 is the high byte of a full 15-bit count (0x7FFF), 7 that of an 11-bit one (0x07FF).
        // Form_Load takes entry 0.
        c.countHighMax = {int16_t(127), int16_t(7), std::nullopt, std::nullopt};
        c.reset = Chip::Reset::Timed;
        c.pin = Chip::PinSample::GpioWindow;
        c.start = Chip::StartRule::Refuse;
        c.links = Chip::Links::ReadBackCloses;
        c.pollsRegister = true;
        c.releaseAfterYields = 10000;
        // Added to the number in the scale box at load: 25000 gives a chart maximum of 25001.
        c.scaleOffset = 1;
        c.transfer = lnk::TransferKind::Window;
        return c;
    }();
    return chip;
}

frmTSR63113::frmTSR63113() : LightOnlyWindow(ChipTable()) {}
