// frmTSR63120: the TSR63120 window. One command register built by option arrays, an external
// resistor that scales the ranges and the oscillator, one-shot and externally timed (sync)
// conversions, the sampling loop and the paced collection on the common skeletons, the chart
// with a count axis on the right, recording and Exit. Every I2C transfer goes through the
// window-owned guarded pair except the time-base graph's read, which is quick.
//
// Split by concern: frmTSR63120.cpp (controls, layout, load, views), tsr63120_registers.cpp
// (writes, read-backs, data reads, sync, options, resistor, calculations, Test Comm) and
// tsr63120_loops.cpp (the two loops, stops, chart handlers, recording).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "panels/common/light_chart_window.h"
#include "panels/common/register_field.h"
#include "platform/forms/controls.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

namespace panels::t120 {
class Tsr63120Collect;
class Tsr63120Sample;
}  // namespace panels::t120

class frmTSR63120 : public panels::LightChartWindow {
    Q_OBJECT
public:
    frmTSR63120();
    static frmTSR63120& Default() { return forms::Default<frmTSR63120>(); }

    // Register access.
    void cmdSetCommand_Click();
    void cmdSetControl_Click();
    void cmdRead_All_Click();
    void Read_Registers();
    void Read_Command_Register();
    void cmdRead_ADC_Click();
    void cmdReadTB_Click();
    void Record_Triggered_Light_Count();
    void cmdSync_Click();
    void Trig_TSR6310X();

    // Options and calculations.
    void OptPwr_Click(int Index);
    void OptMeasQty_Click(int Index);
    void OptMeasure_Click(int Index);
    void OptITime_Click(int Index);
    void OptGain_Click(int Index);
    void OptREXT_Click(int Index);
    void Frame7_Click();
    void OptGraph_Click(int Index);
    void OptMode_Click(int Index);

    // Loops, stops, chart and recording.
    void cmdSample_Click() override;
    void cmdEndSampling_Click() override;
    void cmdAbort_Click() override;
    void cmdCollectData_Click() override;
    void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) override;
    void cmdStartRec_Click(int Index);

    // Lux per count of the selected range and resolution (Frame7_Click keeps it).
    double LuxPerCount = 0;

    // --- Controls ----------------------------------------------------------------------------
    // "Device Registers": write box 0; read-back boxes 0 and 4-7; ShpInd 0 the write, 4 the
    // read-back, 8/9 the ADC bytes, 10/11 the time-base bytes, 12 the sync.
    QGroupBox* Frame2 = nullptr;
    forms::ControlArray<forms::TextBox> txtRegHex;
    forms::ControlArray<forms::TextBox> txtRegRd;
    forms::ControlArray<forms::Shape> ShpInd;
    QPushButton* cmdSetCommand = nullptr;
    QPushButton* cmdSetControl = nullptr;
    QPushButton* cmdReadTB = nullptr;
    QPushButton* cmdRead_ADC = nullptr;
    QPushButton* cmdSync = nullptr;
    QPushButton* cmdSetIntHigh = nullptr;  // never shown
    QPushButton* cmdSetIntLow = nullptr;   // never shown
    QPushButton* cmdRead_All = nullptr;    // never shown
    QPushButton* cmdClearInt = nullptr;    // no action
    QPushButton* cmdSpeedRead = nullptr;   // no action

    // "Command Reg: " and "Integration Time", shortened in the compact view.
    QGroupBox* frmadccontrol = nullptr;
    QGroupBox* frGain = nullptr;
    forms::OptionArray OptGain;
    QGroupBox* frPwr = nullptr;
    forms::OptionArray OptPwr;
    QGroupBox* frMeasQty = nullptr;
    forms::OptionArray OptMeasQty;
    QGroupBox* frmMeasure = nullptr;
    forms::OptionArray OptMeasure;  // elements 1 and 2
    QGroupBox* frItime = nullptr;
    forms::OptionArray OptITime;
    QLabel* lblExternalTiming = nullptr;

    // Calculations and the resistor.
    QGroupBox* Frame7 = nullptr;  // "Integration Time Calculations "
    forms::TextBox* txtFOSC_Freq = nullptr;
    forms::TextBox* txtFoscPeriod = nullptr;
    forms::TextBox* txtClockCounts2 = nullptr;
    forms::TextBox* txt2N = nullptr;
    forms::TextBox* txtCalcITIme = nullptr;
    forms::TextBox* txtFSR = nullptr;
    QGroupBox* Frame5 = nullptr;  // "Lux Calculation"
    forms::TextBox* txtFSR2 = nullptr;
    forms::TextBox* txtLFactor = nullptr;
    QGroupBox* Frame6 = nullptr;  // "REXT"
    forms::OptionArray OptREXT;
    forms::TextBox* txtREXT = nullptr;
    forms::TextBox* txtRREF = nullptr;

    // Mode and timing (OptMode's element 2 is "Test Comm"; the base's "Terminate" acts only
    // through Exit).
    forms::CheckArray ChkExternalTime;  // element 2
    forms::CheckBox* ChkOneShot = nullptr;
    forms::TextBox* txtOneShotDelay = nullptr;
    forms::CheckArray ChkSync;  // 0, 1
    forms::ControlArray<forms::TextBox> txtDelaySync;
    QGroupBox* frmGraphSelect = nullptr;
    forms::OptionArray OptGraph;

    // Readings of the sampling loop ("Frame3") and of the collection.
    QGroupBox* Frame3 = nullptr;
    forms::TextBox* txtICycHex = nullptr;
    forms::TextBox* txtICYCDec = nullptr;
    forms::TextBox* txtADC_Reading = nullptr;
    QLabel* Label28 = nullptr;  // "Calc Lux"
    forms::TextBox* txtCaclulated_Lux = nullptr;
    QLabel* Label16 = nullptr;  // "Time Base"
    forms::TextBox* txtTimeBaseReading = nullptr;
    QLabel* Label11 = nullptr;  // "Captured Readings"

    // Chart.
    forms::TextBox* txtScale2 = nullptr;
    forms::TextBox* txtScaleMin2 = nullptr;

    // Recording.
    QGroupBox* frmDataRecord = nullptr;
    forms::ControlArray<QPushButton> cmdStartRec;  // 0: "Write to Disk"

    forms::Timer* TimerIPol = nullptr;

protected:
    void Form_Load() override;
    // Its neighbours of the family, unloaded by name when loaded, never created.
    QStringList WindowsToUnloadOnExit() const override {
        return {QStringLiteral("frmTSR63113"), QStringLiteral("frmTSR63103")};
    }

private:
    friend class panels::t120::Tsr63120Collect;
    friend class panels::t120::Tsr63120Sample;

    void buildControls();
    QWidget* buildLayout();
    void wireHandlers();
    void declareViews();

    // RegShadow(0) in the hex box, then the write or the queue with the handler's flags.
    void commandUpdate(bool commandFlag, bool controlFlag);
    void applyField(const panels::RegisterField& field, int Index);
    // The queued command write and its read-back (collection: the command read-back).
    void serveQueued(bool collection);
    void serveLeftOver();
    void relabelValues() override;
    void autoScaleBoxSet() override;
    void autoScaleRelabel() override;
    void setRightLabels();
    void setRangeCaptions();
};
