// LightProxWindow: the light-and-proximity design's window (the TSR63115 window, and the
// TSR63122 window as a second layout), one class configured by a LightProxLayout table:
// stored caption, device rows, the operation elements and their order, what the reduced view
// hides, and the operation the loops fall back on when they start with the chip powered down.
//
// The window holds the register image and its two writers, the read-back, the data reads and
// the sync, the option handlers, the paired Prox-IR measurement, the collection on the common
// skeleton, the chart and its scale handlers, the two views, recording, stops and Exit.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "link/exchange.h"
#include "panels/common/chart.h"
#include "panels/common/option_frames.h"
#include "panels/common/register_field.h"
#include "panels/common/register_panel.h"
#include "panels/common/sensor_window.h"
#include "panels/lightprox/lp_engineering.h"
#include "platform/forms/controls.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

namespace panels::lp {

struct LightProxLayout {
    QString caption;
    // The address list; the first row is the load's address.
    DeviceTable devices;
    // OptMeasure elements of the layout, top to bottom, and those it stores hidden.
    std::vector<int> operations;
    std::vector<int> hiddenOperations;
    // Operation elements the reduced view hides (the full view shows them again).
    std::vector<int> reducedOperations;
    // Operation elements stored about twice as tall as the others.
    std::vector<int> tallOperations;
    // The continuous operation a loop selects when it starts with the chip powered down, so
    // that its first pass measures; every layout names one of its own elements.
    int powerDownFallback = -1;
};

// The table's mistakes, one line each (table_check.h); address7: where the chip answers.
QStringList CheckLayoutTable(const LightProxLayout& layout, uint8_t address7);

class LightProxWindow : public SensorWindow, public SharedOptionFrames {
    Q_OBJECT
public:
    explicit LightProxWindow(const LightProxLayout& layout);
    const LightProxLayout& Layout() const { return layout_; }

    // Register access, readings and the sync.
    void Read_Registers();
    void cmdRead_All_Click();
    void cmdSetCommand_Click();
    void cmdSetControl_Click();
    void txtRegHex_KeyPress(int Index, int& KeyAscii);
    void Record_Triggered_Light_Count();
    void Trig_TSR6310X();
    void cmdSync_Click();
    void cmdRead_ADC_Click();
    void cmdReadTB_Click();

    // Options.
    void OptMeasure_Click(int Index);
    void OptExtTime_Click(int Index);
    void OptMeasMode_Click(int Index);
    void OptIRMode_Click(int Index);
    void OptITime_Click(int Index);
    void OptGain_Click(int Index);
    void OptMFreq_Click(int Index);
    void OptPSrc_Click(int Index);
    void OptMode_Click(int Index);
    void OptGainMode_Click(int Index);
    void OptIRDRMode_Click(int Index);
    void OptGraph_Click(int Index);
    void OptTimeBase_Click(int Index);
    void ChStab_Click();
    // A loop's start with the chip powered down: the layout's fallback, selected and run once
    // more. False when the layout names none.
    bool SelectPowerDownFallback();

    // The paired measurement: proximity one-shot, IR one-shot, power down.
    void cmdProx_IR_Click();

    // The engineering steps of a collection pass, on the window's boxes and lamps.
    void StabilityCheck();
    void ProxAdjust();
    void AutoRange();

    // Loops, stops, chart and recording.
    void cmdCollectData_Click();
    void cmdSample_Click();
    void cmdStopData_Click();
    void cmdEndSampling_Click();
    void cmdAbort_Click();
    void cmdStartRec_Click(int Index);
    void cmdBrowse_Click();
    void cmdBatchShow_Click();
    void DrawGrid(forms::PictureBox& pic) { panels::DrawGrid(pic); }
    void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) {
        panels::DrawGridLabels2(target, pic);
    }
    // The reduced view, as the load leaves the window.
    void ApplyReducedView();
    // A delay from a box the user fills: a negative one sleeps nothing; only the repaints and
    // the stop buttons act while it lasts.
    // A delay box's wait inside a loop; false when a stop cut it short.
    bool SleepForBox(int32_t ms);

    void TmrSample_Timer();
    void TimerIPol_Timer();
    void Tmr_Integration_Timer();

    // --- Controls ----------------------------------------------------------------------------
    RegisterPanel* Frame2 = nullptr;
    // 0, 1 writes; 2 stability; 4, 5 read-backs; 8-11 the ADC and TB rows; 12 the sync.
    forms::ControlArray<forms::Shape> ShpInd;

    QGroupBox* Frame1 = nullptr;  // "Mode Select"
    QGroupBox* frmMeasure = nullptr;
    forms::OptionArray OptMeasure;
    QGroupBox* frItime = nullptr;
    forms::OptionArray OptITime;
    QGroupBox* Frame5 = nullptr;
    forms::OptionArray OptExtTime;
    forms::CheckArray ChkEOC1;  // 0: "Delay to first Sync"
    forms::ControlArray<forms::TextBox> txtSync1Delay;
    QGroupBox* Frame4 = nullptr;
    forms::OptionArray OptMeasMode;
    // Frame8, Frame13, Frame15, frmadccontrol, frGain, Frame6, Frame7 and their options: SharedOptionFrames.

    QGroupBox* Frame11 = nullptr;
    QPushButton* cmdProx_IR = nullptr;
    QPushButton* cmdSync = nullptr;
    QPushButton* cmdReadTB = nullptr;
    QPushButton* cmdRead_ADC = nullptr;
    QPushButton* cmdRead_All = nullptr;
    QPushButton* cmdSetControl = nullptr;
    QPushButton* cmdSetCommand = nullptr;

    QGroupBox* Frame9 = nullptr;                     // the paired measurement's hex boxes
    QGroupBox* Frame10 = nullptr;                    // "Prox-IR"
    forms::ControlArray<forms::TextBox> txtProx_IR;  // 0..6
    forms::ControlArray<forms::Shape> ShpOVRange;
    QGroupBox* FrProxIRStab = nullptr;  // "Prox-IR Stability"
    QGroupBox* fraPROXADJ = nullptr;    // "Prox ADJ"
    QGroupBox* Frame12 = nullptr;       // "Prox-ADJ Readings"
    QGroupBox* Frame14 = nullptr;       // "Auto-Gain Switch%"
    // The stability check's and the adjusted reading's boxes.
    forms::CheckBox* ChStab = nullptr;  // "Stability Enable"
    forms::TextBox* txtStabDif = nullptr;
    forms::TextBox* txtStabDelay = nullptr;
    forms::TextBox* txtProxConstant = nullptr;
    forms::TextBox* txtCorrectThreshold = nullptr;
    forms::TextBox* txtCorrectionConstant = nullptr;
    forms::TextBox* txtProxADJ = nullptr;
    forms::TextBox* txtProxHighLimit = nullptr;
    forms::TextBox* txtProxLowLimit = nullptr;
    forms::TextBox* txtProxDelta = nullptr;
    forms::TextBox* txtMaxChange = nullptr;
    forms::TextBox* txtProxGrossDelta = nullptr;
    QLabel* lblProxOvercount = nullptr;
    forms::TextBox* txtProx_Weight = nullptr;
    forms::ControlArray<forms::TextBox> txtPROXGross;  // 0..2, hidden until a weighted value
    forms::TextBox* txtHighThreshold = nullptr;
    forms::TextBox* txtLowThreshold = nullptr;
    forms::ControlArray<forms::TextBox> txtGainTrip;

    QGroupBox* Frame3 = nullptr;  // "Loop On Measurement"
    QPushButton* cmdSample = nullptr;
    QPushButton* cmdEndSampling = nullptr;
    QPushButton* cmdAbort = nullptr;
    forms::TextBox* txtSampling_Delay = nullptr;
    QLabel* Label9_0 = nullptr;  // Label9(0)
    QLabel* Label3_0 = nullptr;  // Label3(0)
    forms::TextBox* txtADHex = nullptr;
    forms::TextBox* txtADDec = nullptr;
    forms::ControlArray<forms::TextBox> txtSampleByte;  // 0..2

    QLabel* Label16 = nullptr;
    forms::TextBox* txtReading = nullptr;
    QLabel* Label17 = nullptr;  // "TB"
    forms::TextBox* txtReading2 = nullptr;
    forms::TextBox* txtReading3 = nullptr;
    QLabel* Label36 = nullptr;
    forms::TextBox* txtADCRaw = nullptr;
    QLabel* lblRange = nullptr;

    ChartPanel* Chart = nullptr;
    forms::PictureBox* Picture1 = nullptr;
    forms::PictureBox* Picture2 = nullptr;
    // frmTimeBase ("Graph Timing") and its controls: SharedOptionFrames.
    QGroupBox* frmGraphSelect = nullptr;
    forms::OptionArray OptGraph;
    QPushButton* cmdCollectData = nullptr;
    QPushButton* cmdStopData = nullptr;
    QPushButton* cmdBatchShow = nullptr;  // "Run Script"
    QPushButton* cbSend = nullptr;        // "Send All"
    QLabel* lblGraphMultiple = nullptr;
    forms::TextBox* txtDriverHandle = nullptr;

    QGroupBox* frmDataRecord = nullptr;
    forms::TextBox* txtFilePath = nullptr;
    forms::CheckBox* chkAppend = nullptr;
    QPushButton* cmdBrowse = nullptr;
    forms::ControlArray<QPushButton> cmdStartRec;  // 0: "Write to Disk"
    QLabel* Label18 = nullptr;
    QLabel* lblLoop_Count = nullptr;
    QLabel* Label11 = nullptr;
    QString CommonDialog2FileName;

    forms::Timer* TmrSample = nullptr;
    forms::Timer* TimerIPol = nullptr;
    forms::Timer* Tmr_Integration = nullptr;

protected:
    void Form_Load() override;

private:
    friend class LightProxCollect;

    void buildControls();
    // The stability, adjustment and threshold boxes with their lamps, in their frames; each box
    // keeps its PanelState text up to date.
    void buildEngineeringControls();
    // One engineering step on a view loaded from the window, shown in every yield and after it.
    void runEngineeringStep(void (*step)(EngineeringView&, const EngineeringIo&));
    void loadEngineeringView(EngineeringView& v) const;
    void showEngineeringView(const EngineeringView& v);
    QWidget* buildLayout();
    void applyStoredStates();
    void declareViews();
    void wireHandlers();

    // Register r's image in its box, two upper-case hex digits.
    void showRegister(int r);
    // An option's end: its register shown, then its writers now or queued for the loop.
    void writeOrQueueCommand();
    void writeOrQueueControlFirst();
    // Register 1 options that change nothing else: the field, a yield, the end.
    void controlOption(const RegisterField& field, int Index);
    // The reading mode of the internal timing, unless a collection runs.
    void selectAdcReadout(bool adc);
    // The full-scale text of the scale box: the count, or the range's lux in light operations.
    QString fullScaleText() const;
    // ScaleMax and the right labels from txtScale2.
    void rightLabelsFromFullScale();
    void showCommTest(bool good);
    // One data read of the window's request: ReadCount, the read address, register 2.
    lnk::Reply readData();
    // A write of register 0 that is not kept in RegShadow (the one-shots of the pair).
    bool writeCommand(uint8_t value);

    LightProxLayout layout_;
};

}  // namespace panels::lp
