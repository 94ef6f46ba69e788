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

#include "panels/common/light_chart_window.h"
#include "panels/tsr63101/tsr63101_protocol.h"
#include "platform/forms/controls.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

class frmTSR63101 : public panels::LightChartWindow {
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
    void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) override;
    void cmdSample_Click() override;
    void cmdEndSampling_Click() override;
    void cmdAbort_Click() override;
    void cmdCollectData_Click() override;
    void cmdStartRec_Click();
    void CommandButton1_Click();

    // The mode table and the index the next mode write and every trigger send.
    panels::t101::ModeTableArray ModeTable{};
    int16_t ModeIndex = 0;

    // --- Controls ----------------------------------------------------------------------------
    QListWidget* lst_MainOptions = nullptr;
    QListWidget* LstMode2 = nullptr;
    forms::OptionArray OptTimeBase;
    QGroupBox* frmadccontrol = nullptr;
    QListWidget* Lst63101_Mode = nullptr;
    QPushButton* cmdSetMode = nullptr;
    forms::TextBox* txtModeByte = nullptr;
    QLabel* lblRegSet = nullptr;
    QPushButton* cbReset = nullptr;
    forms::TextBox* txthDriver = nullptr;

    QLabel* Label16 = nullptr;  // "A/D Count"
    forms::TextBox* txtReading = nullptr;
    QLabel* Label17 = nullptr;  // "Integration Counter"
    forms::TextBox* txtReading2 = nullptr;

    QPushButton* cmdStartRec = nullptr;
    QPushButton* CommandButton1 = nullptr;  // "Exit"
    QPushButton* cmdRestoreScreen = nullptr;
    QPushButton* cmdSaveScreen = nullptr;
    QPushButton* cmdWaveformINit = nullptr;
    QPushButton* cmdDrawTrace = nullptr;
    QPushButton* frmAbout = nullptr;  // the "About" menu item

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
    void relabelValues() override;

    // Set while the loop-back test runs: a loop started inside it would close its link.
    int loopBackDepth_ = 0;
};
