// The TSR63101/2 window: a chip with no register map, driven by one mode byte that also starts
// each conversion. The window writes the mode table's bytes, runs the loop-back test and the
// reset, reads results without a register byte, samples and collects them on the common loop
// skeletons, charts them and records its own variant of the measurement file. No register
// panel and no queued work: a mode change during a run writes at once on the held link.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "panels/common/sensor_window.h"
#include "panels/tsr63101/tsr63101_protocol.h"
#include "platform/forms/controls.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"

class frmTSR63101 : public panels::SensorWindow {
    Q_OBJECT
public:
    frmTSR63101();
    static frmTSR63101& Default() { return forms::Default<frmTSR63101>(); }

    // Mode byte, settings and start-up.
    void cmdSetMode_Click();
    void cbReset_Click();
    void Lst63101_Mode_MouseUp();
    void LstMode2_MouseUp();
    void OptMode_Click(int Index);
    void OptTimeBase_Click(int Index);
    void lst_MainOptions_MouseUp();
    void Tmr_Integration_Timer();
    void TmrSample_Timer();
    void frmAbout_Click();

    // Readings, loops, chart and recording.
    void Record_Triggered_Light_Count();
    void Trig_TSR6310X();
    void DrawGrid(forms::PictureBox& pic);
    void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic);
    void cmdSample_Click();
    void cmdEndSampling_Click();
    void cmdStopData_Click();
    void cmdAbort_Click();
    void cmdCollectData_Click();
    void cmdScale_Click();
    void cmdAutoScale_Click();
    void txtScale_Click();
    void txtInterval_KeyPress(int& KeyAscii);
    void txtInterval_LostFocus();
    void cmdBrowse_Click();
    void cmdStartRec_Click();
    void CommandButton1_Click();

    // The mode table and the index the next mode write and every trigger send.
    panels::t101::ModeTableArray ModeTable{};
    int16_t ModeIndex = 0;

    // --- Controls ----------------------------------------------------------------------------
    QListWidget* lst_MainOptions = nullptr;
    QGroupBox* frmMode = nullptr;
    forms::OptionArray OptMode;
    QLabel* LblCommTest = nullptr;
    QListWidget* LstMode2 = nullptr;
    QGroupBox* frmTimeBase = nullptr;
    forms::OptionArray OptTimeBase;
    QGroupBox* frmadccontrol = nullptr;
    QListWidget* Lst63101_Mode = nullptr;
    QPushButton* cmdSetMode = nullptr;
    QLineEdit* txtModeByte = nullptr;
    QLabel* lblRegSet = nullptr;
    QPushButton* cbReset = nullptr;
    QLineEdit* txthDriver = nullptr;

    QLabel* Label16 = nullptr;  // "A/D Count"
    QLineEdit* txtReading = nullptr;
    QLabel* Label17 = nullptr;  // "Integration Counter"
    QLineEdit* txtReading2 = nullptr;
    forms::ControlArray<QLineEdit> txtSampleByte;  // 0..2
    QLineEdit* txtADHex = nullptr;
    QLineEdit* txtADDec = nullptr;
    forms::ControlArray<QComboBox> CboIntTime;  // element 5: the trigger delay list
    QLabel* lblLoop_Count = nullptr;
    QLabel* Label18 = nullptr;
    forms::Shape* shpSample = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* txtTime3 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtTime1 = nullptr;
    QLineEdit* txtInterval = nullptr;
    QLineEdit* txtScale = nullptr;
    forms::PictureBox* Picture2 = nullptr;
    forms::PictureBox* Picture1 = nullptr;
    QLineEdit* txtFilePath = nullptr;
    forms::CheckBox* chkAppend = nullptr;
    QString CommonDialog2FileName;

    QPushButton* cmdSample = nullptr;
    QPushButton* cmdEndSampling = nullptr;
    QPushButton* cmdCollectData = nullptr;
    QPushButton* cmdStopData = nullptr;
    QPushButton* cmdAutoScale = nullptr;
    QPushButton* cmdScale = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdStartRec = nullptr;
    QPushButton* CommandButton1 = nullptr;  // "Exit"
    QPushButton* cmdAbort = nullptr;
    QPushButton* cmdRestoreScreen = nullptr;
    QPushButton* cmdSaveScreen = nullptr;
    QPushButton* cmdWaveformINit = nullptr;
    QPushButton* cmdDrawTrace = nullptr;
    QPushButton* frmAbout = nullptr;  // the "About" menu item

    forms::Timer* Tmr_Integration = nullptr;
    forms::Timer* TmrSample = nullptr;

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    QStringList WindowsToUnloadOnExit() const override { return {QStringLiteral("frmTSR63113")}; }

private:
    friend class Tsr63101Collect;
    friend class Tsr63101Sample;

    void buildControls();
    QWidget* buildLayout();
    void wireHandlers();

    // Selects a position of Lst63101_Mode or LstMode2 from code (no handler runs).
    void selectMode(int position);
    void selectDiode(int row);
    // A restart of a collection that an option stopped, with the chart cleared.
    void restartIfRunning(bool wasRunning);
    void loopBackTest();
    void relabelValues();
    void relabelTime(int32_t intervalMs);
    void clearTrace();

    // Set while the loop-back test runs: a loop started inside it would close its link.
    int loopBackDepth_ = 0;
};
