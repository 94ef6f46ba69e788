// MultiFunctionWindow: the multi-function family's window, one class configured by a chip table
// (captions, device rows, which operations the layout holds, which address byte the register
// 0/1 writes and the sync command carry, whether the proximity offset feature exists). Each
// chip window is a small subclass with its own default instance (frmTSR63118, ...).
//
// The window holds the register image, option handlers, register access, readings and paired
// measurements, interrupt thresholds and pin, chart, start-up, views and Exit. The loops
// (collection and sample loop, stop controls, automatic ranges) and the measurement file build
// on it in multifunction_loops.cpp.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <array>
#include <vector>

#include "panels/common/chart.h"
#include "panels/common/option_frames.h"
#include "panels/common/register_panel.h"
#include "panels/common/requests.h"
#include "panels/common/sensor_window.h"
#include "panels/multifunction/mf_protocol.h"
#include "platform/forms/controls.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

namespace panels::mf {

// What the layout draws where the windows differ: the read-back boxes' text until a read, the
// raw count's caption, the thresholds, pin and status rows inside the persistence frame (with
// their captions "Upper ", "Lower ", "Interrupt Limits" and "Status"), the rows of the
// statistics, "Clear" beside the scale buttons (so the compact view has it), the sync delay in
// the loop frame, and the view toggle "USB COMM" at the window's top-left corner (else beside
// the status lights at the bottom).
struct MultiFunctionDrawing {
    QString readBackText{};
    QString rawCountCaption = QStringLiteral("AD Count");
    bool limitsInPersistenceFrame = false;
    int statisticsRows = 4;
    bool clearBesideScale = false;
    bool syncDelayInLoopFrame = false;
    bool viewLabelTopLeft = false;
};

struct MultiFunctionChip {
    QString layoutCaption;
    QString loadCaption;  // followed by ChipRevision at load
    // The address list; the first row is the load's address.
    DeviceTable devices;
    QString pinToolTip;
    bool proxOffset = false;
    // OptMeasure elements of the layout, top to bottom, and those only the full view shows.
    std::vector<int> operations;
    std::vector<int> developerOnlyOperations;
    // The address byte of the register 0 and 1 writes, "Send Sync", the one-shot writes of the
    // paired measurements and the threshold write ("Wr", the reads and the trigger always take
    // the read address).
    Addr commandAddress = Addr::Read;
    // The operation both loops select when they start with the chip powered down.
    int powerDownFallback = 5;
    // The Prox-IR pair decodes a scheme-1 proximity count as 16-bit two's complement at every
    // resolution (false: by the resolution's sign rule, as the readings do).
    bool proxIrSixteenBitDecode = false;
    // Yields after the pair's IR read.
    int proxIrYields = 2;
    // KFactor by range index.
    std::array<int16_t, 4> kFactors{1, 4, 16, 64};
    // The cover-glass light: "ALS && IR", "Cover in place Mode" and its frame.
    bool coverGlass = true;
    // The full view shows the Prox-IR results frame as well.
    bool developerShowsProxIr = false;
    // What the scheme-0 choice puts into the right scale's minimum box.
    QString scheme0ScaleMin2 = QStringLiteral("0");
    // The end of a collection lets the messages run 3000 times and powers the chip down.
    bool powerDownAtEnd = false;
    MultiFunctionDrawing drawing{};
    // Controls the stored layout keeps hidden or disabled and no procedure shows or enables, by
    // object name; applied once when the window is built.
    QStringList storedHidden{};
    QStringList storedDisabled{};
};

// The table's mistakes, one line each (table_check.h); address7: where the chip answers.
QStringList CheckChipTable(const MultiFunctionChip& chip, uint8_t address7);

class MultiFunctionWindow : public SensorWindow, public SharedOptionFrames {
    Q_OBJECT
public:
    explicit MultiFunctionWindow(const MultiFunctionChip& chip);

    const MultiFunctionChip& Chip() const { return chip_; }

    // Register access.
    void Read_Registers();
    void Read_Command_Register();
    void Record_Triggered_Light_Count();
    void Trig_TSR6310X();
    void cmdRDReg_Click(int Index) { ReadRegister(Index); }
    // "Rd" of a register: the read shown in its read-back box; returns the reply.
    Reply ReadRegister(int Index);
    void cmdWrtReg_Click(int Index);
    void cmdRead_All_Click();
    void cmdRead_ADC_Click();
    void cmdReadTB_Click();
    void cmdSetCommand_Click();
    void cmdSetControl_Click();
    void cmdSync_Click();
    void txtRegHex_KeyPress(int Index, int& KeyAscii);
    void txtRegHex_LostFocus(int Index);

    // Options.
    void OptMeasure_Click(int Index);
    // A loop's start with the chip powered down: the chip's continuous operation, selected and
    // then run once more.
    void SelectPowerDownFallback();
    void OptMeasure_GotFocus(int Index);
    void OptExtTime_Click(int Index);
    void OptMeasMode_Click(int Index);
    void optINTP_Click(int Index);
    void OptIRMode_Click(int Index);
    void OptMFreq_Click(int Index);
    void OptPSrc_Click(int Index);
    void OptITime_Click(int Index);
    void OptGain_Click(int Index);
    void OptGainMode_Click(int Index);
    void OptIRDRMode_Click(int Index);
    void OptGraph_Click(int Index);
    void OptTimeBase_Click(int Index);
    void OptMode_Click(int Index);
    void ChkCover_Click();

    // Paired measurements.
    void cmdALS_IR_Click();
    void cmdProx_IR_Click() { MeasureProxIr(); }
    // The Prox-IR pair: proximity, then IR, and their difference shown; returns the IR
    // reading's high and low byte.
    std::pair<uint8_t, uint8_t> MeasureProxIr();

    // Interrupt thresholds and pin.
    void cmdReadILimits_Click();
    void cmdWrtILimits_Click();
    void cmdSampleIIIntr_Click();
    uint8_t Sample_PortB();  // the port B pins
    void cmdSampleInterrupt_Click();

    // The proximity offset for the current settings (only where the chip has the feature).
    virtual void Tally_Prox_Offset() {}
    // The end of "Interrupt Batch": the interrupt development window, where the chip has one.
    virtual void ShowInterruptWindow() {}

    // Chart.
    void DrawGrid(forms::PictureBox& pic) { panels::DrawGrid(pic); }
    void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) {
        panels::DrawGridLabels2(target, pic);
    }

    // Loops, stops and the measurement file (multifunction_loops.cpp).
    void cmdCollectData_Click();
    void cmdSample_Click();
    void cmdStopData_Click();
    // A delay taken from a box the user fills: only the repaints and the stop buttons act
    // while it lasts; other input waits for the loop's next yield.
    // A delay box's wait inside a loop; false when a stop cut it short.
    bool SleepForBox(uint32_t ms);
    void cmdEndSampling_Click();
    void cmdAbort_Click();
    void cmdClearHist_Click();
    void cmdIntr1_Click();
    void cmdStartRec_Click();
    void cmdBrowse_Click();
    // One step of the automatic range switching, run by each collection pass.
    void AutoRange();
    // The window's timers' ticks (nothing enables the timers; the handlers exist all the same).
    void TmrSample_Timer();
    void TimerIPol_Timer();
    void Tmr_Integration_Timer();

    // --- Controls ---------------------------------------------------------------------------
    RegisterPanel* Frame2 = nullptr;
    forms::Shape* ShpINt = nullptr;            // register 0 bit 2, "R0-B2"
    forms::ControlArray<forms::Shape> ShpInd;  // 3 (chart) and 12 (sync)
    QLabel* Label22 = nullptr;                 // "Sync &&h80"

    QGroupBox* Frame1 = nullptr;  // "Mode Select"
    QGroupBox* frmMeasure = nullptr;
    forms::OptionArray OptMeasure;
    QGroupBox* Frame5 = nullptr;
    forms::OptionArray OptExtTime;
    forms::CheckArray ChkEOC1;  // 0: "Delay to first Sync"
    forms::ControlArray<forms::TextBox> txtSync1Delay;
    QGroupBox* Frame4 = nullptr;
    forms::OptionArray OptMeasMode;
    QGroupBox* frItime = nullptr;
    forms::OptionArray OptITime;
    // Frame8, Frame13, Frame15, frmadccontrol, frGain, Frame6, Frame7 and their options: SharedOptionFrames.
    QGroupBox* frmProxOffset = nullptr;  // only where the chip has the offset feature
    forms::CheckBox* ChkSubract = nullptr;
    QLabel* lblOffset = nullptr;

    QGroupBox* fraINT = nullptr;
    forms::OptionArray optINTP;

    QGroupBox* Frame11 = nullptr;
    QPushButton* cmdALS_IR = nullptr;
    QPushButton* cmdProx_IR = nullptr;
    QPushButton* cmdSync = nullptr;
    QPushButton* cmdReadTB = nullptr;
    QPushButton* cmdRead_ADC = nullptr;
    QPushButton* cmdRead_All = nullptr;
    QPushButton* cmdSetControl = nullptr;
    QPushButton* cmdSetCommand = nullptr;
    forms::ControlArray<forms::Shape> ShpOVRange;  // 0, 1
    QLabel* Label39 = nullptr;

    // Interrupt area.
    QGroupBox* fraLimits = nullptr;       // the thresholds' own frame, where they are not in fraINT
    forms::ControlArray<QLabel> Label38;  // 0 "Upper ", 1 "Lower " (thresholds in fraINT)
    QLabel* Label15 = nullptr;            // "Interrupt Limits" (thresholds in fraINT)
    forms::TextBox* txtILow = nullptr;
    forms::TextBox* txtIHigh = nullptr;
    QPushButton* cmdReadILimits = nullptr;
    QPushButton* cmdWrtILimits = nullptr;
    QPushButton* cmdSampleIIIntr = nullptr;
    QPushButton* cmdSampleInterrupt = nullptr;
    forms::Shape* ShpINTexternal = nullptr;
    forms::CheckBox* ChkSampleInt = nullptr;
    forms::ControlArray<QLabel> lblIlimitsformat;  // 0..3
    QLabel* Label3_0 = nullptr;                    // Label3(0): "ADC" / "Time Base"

    QGroupBox* Frame3 = nullptr;  // "Loop On Measurement"
    QPushButton* cmdSample = nullptr;
    QPushButton* cmdEndSampling = nullptr;
    QPushButton* cmdAbort = nullptr;
    QPushButton* cmdClearHist = nullptr;
    forms::TextBox* txtSampling_Delay = nullptr;
    QLabel* Label9_0 = nullptr;  // Label9(0)
    forms::TextBox* txtADHex = nullptr;
    forms::TextBox* txtADDec = nullptr;
    forms::ControlArray<forms::TextBox> txtSampleByte;  // 0..2
    QLabel* lblLoop_Count = nullptr;
    QLabel* Label11 = nullptr;

    QGroupBox* Frame9 = nullptr;
    QGroupBox* Frame10 = nullptr;
    forms::ControlArray<forms::TextBox> txtProx_IR;      // 0..6
    QGroupBox* Frame12 = nullptr;                        // "Cover in place WorkBook"
    forms::ControlArray<forms::TextBox> txtRatio_Limit;  // 0
    forms::ControlArray<QLabel> lblCoverRdgs;            // 0..4
    QLabel* lblCoverlimits = nullptr;
    QGroupBox* Frame14 = nullptr;                     // "Auto-Gain Switch%"
    forms::ControlArray<forms::TextBox> txtGainTrip;  // 0, 1

    // Readings and statistics.
    QLabel* Label16 = nullptr;
    forms::TextBox* txtReading = nullptr;
    forms::TextBox* txtReading2 = nullptr;
    forms::TextBox* txtReading3 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label36 = nullptr;
    forms::TextBox* txtADCRaw = nullptr;
    QGroupBox* FrmMeasureDetails = nullptr;
    forms::ControlArray<forms::TextBox> txtADMax;  // 0..5, and 6, 7 where the layout has a fourth row
    QLabel* Label18 = nullptr;
    QLabel* lblRange = nullptr;

    // Chart and its timing.
    ChartPanel* Chart = nullptr;
    forms::PictureBox* Picture1 = nullptr;
    forms::PictureBox* Picture2 = nullptr;
    // frmTimeBase ("Graph Timing") and its controls: SharedOptionFrames.
    QGroupBox* frmGraph = nullptr;  // "Graph Option Select"
    forms::OptionArray OptGraph;
    QPushButton* cmdCollectData = nullptr;
    QPushButton* cmdStopData = nullptr;
    QPushButton* cmdIntr1 = nullptr;

    QGroupBox* frmDataRecord = nullptr;
    forms::TextBox* txtFilePath = nullptr;
    forms::CheckBox* chkAppend = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdStartRec = nullptr;
    QString CommonDialog2FileName;

    forms::CheckBox* ChkCover = nullptr;

    forms::Timer* TmrSample = nullptr;
    forms::Timer* TimerIPol = nullptr;
    forms::Timer* Tmr_Integration = nullptr;

    // What a chip does when a collection has ended, after its buttons are back: Start and Exit
    // come back, where the chip says so after 3000 messages and with the chip powered down.
    void EndOfRun();

protected:
    void Form_Load() override;

    // The proximity offset frame of the chips that have it (after the base has built its own).
    void buildProxOffsetFrame();

private:
    void buildControls();
    void wireHandlers();
    QWidget* buildLayout();
    // The controls the stored layout keeps hidden or disabled.
    void applyStoredStates();
    void declareViews();

    // "Show register r": RegShadow(r) in its write box.
    void showRegister(int r);
    // Register-only option handlers: field, messages, show, both registers written or queued.
    void registerOption(const RegisterField& field, int Index);
    void setAdcReadout();
    void setThresholdCaptions();
    // One-shot measurement for the paired measurements: the high and low data byte.
    // nullopt when a stop cut its conversion wait short: the measurement is abandoned.
    std::optional<std::pair<uint8_t, uint8_t>> oneShot(uint8_t command);
    // The number in txtSampling_Delay as a 16-bit delay; a text out of range keeps the last one.
    void takeConversionDelay();
    void showCommTest(bool good);

    uint8_t readAddr() const;
    MultiFunctionChip chip_;
};

}  // namespace panels::mf
