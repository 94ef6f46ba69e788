// LightChartWindow: the base of the windows drawn on the light-only design (the light-only
// family, the TSR63120 and the TSR63101/2): a chart with one scale box whose handlers are the
// window's own (no ChartPanel), the sampling run and the collection buttons, the recording
// path. It creates the controls these windows have alike, worded and sized alike (each places
// them in its own layout), and holds the chart handlers they share; what differs between them
// is in `ChartRules`.
#pragma once

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdint>

#include "panels/common/sensor_window.h"
#include "platform/forms/controls.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

namespace panels {

class LightChartWindow : public SensorWindow {
    Q_OBJECT
public:
    LightChartWindow();

    // Clicking into the scale box stops a run, so that a value can be typed.
    void txtScale_Click();
    // "Manual Re-Scale": ScaleMax from the box (plus the window's offset; no span of 0 or
    // less), the run stopped, the value labels redrawn, and the collection restarted where the
    // window does that.
    void cmdScale_Click();
    // "Automatic Re-Scale", once more than 15 samples are stored and the last stored count lies
    // between 0 and the window's threshold: the scale box at 1.15 times the last plotted value
    // (or, where the window says so, the last stored count, through "Manual Re-Scale"), the
    // run stopped, the labels redrawn and the collection restarted.
    void cmdAutoScale_Click();
    void txtInterval_KeyPress(int& KeyAscii);
    void txtInterval_LostFocus();
    void cmdStopData_Click();
    void cmdBrowse_Click();
    void DrawGrid(forms::PictureBox& pic);
    // The grid and its labels drawn, and kept as the chart's background.
    void drawChartGrid();

    virtual void cmdCollectData_Click() = 0;
    virtual void cmdSample_Click() = 0;
    virtual void cmdEndSampling_Click() = 0;
    virtual void cmdAbort_Click() = 0;
    virtual void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) = 0;

    // --- Controls every window of the design has -------------------------------------------
    QGroupBox* frmMode = nullptr;  // "Device Mode Control"
    forms::OptionArray OptMode;
    QLabel* LblCommTest = nullptr;
    QGroupBox* frmTimeBase = nullptr;           // "Sampling Time Base Control"
    forms::ControlArray<QComboBox> CboIntTime;  // element 5: the trigger delay list

    forms::ControlArray<forms::TextBox> txtSampleByte;
    forms::TextBox* txtADHex = nullptr;
    forms::TextBox* txtADDec = nullptr;
    QLabel* lblLoop_Count = nullptr;
    QLabel* Label18 = nullptr;
    QPushButton* cmdSample = nullptr;
    QPushButton* cmdEndSampling = nullptr;
    QPushButton* cmdAbort = nullptr;  // "Terminate"
    forms::Shape* shpSample = nullptr;

    // Picture2 (the axis labels) holds Picture1 (the chart).
    forms::PictureBox* Picture2 = nullptr;
    forms::PictureBox* Picture1 = nullptr;
    forms::TextBox* txtScale = nullptr;
    forms::TextBox* txtInterval = nullptr;
    QPushButton* cmdScale = nullptr;
    QPushButton* cmdAutoScale = nullptr;
    QPushButton* cmdCollectData = nullptr;
    QPushButton* cmdStopData = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label14 = nullptr;
    forms::TextBox* txtTime1 = nullptr;
    forms::TextBox* txtTime3 = nullptr;

    forms::TextBox* txtFilePath = nullptr;
    forms::CheckBox* chkAppend = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QString CommonDialog2FileName;

    forms::Timer* TmrSample = nullptr;
    forms::Timer* Tmr_Integration = nullptr;

protected:
    // Pieces of the layout the design's windows have alike, each placed where a window's layout
    // wants it.
    // The chart column's start: Picture2 added to `column`, then the grid of the chart's controls
    // with "Scale Max" (its label named `labelName`) and the scale box in its first row.
    QGridLayout* startChartColumn(QVBoxLayout* column, const QString& labelName = QString());
    // The sampling run's row: "Stop Sampling", "Terminate" and the run's lamp.
    QHBoxLayout* makeRunRow();
    // The chart's timing row (Label6, txtTime1, Label14, txtTime3) at `row` of its grid.
    void addTimingRow(QGridLayout* grid, int row);
    // "Collect Data" at `row` and "Stop Data" below it, across the grid's four columns.
    void addCollectButtons(QGridLayout* grid, int row);
    // The recording frame's grid: the path across, then Append, Browse and the window's "Write to
    // Disk"; the grid is returned for what a window adds below.
    QGridLayout* layRecording(QGroupBox* frame, QPushButton* startRec);
    // The sampling run's, the collection's and the chart's buttons and boxes wired to their
    // handlers (the scale box's click is each window's own).
    void wireRunAndChart();

    // Where the chart handlers of the design's windows differ.
    struct ChartRules {
        int32_t scaleOffset = 0;          // ScaleMax = the scale box + this
        bool manualRestarts = true;       // "Manual Re-Scale" starts the collection again
        bool leaveYieldsAfter = true;     // leaving the interval box yields after the relabelling
        int32_t autoScaleBelow = 50000;   // the automatic re-scale acts below this count
        bool autoScaleFromStore = false;  // it scales on the last stored count, as a manual one
    };
    void setChartRules(const ChartRules& rules) { rules_ = rules; }

    // The value labels from ScaleMax, the labels drawn, the trace cleared.
    virtual void relabelValues() = 0;
    // The time labels of the interval drawn, the trace cleared (a running collection stopped).
    void relabelTime(int32_t intervalMs, bool yieldAfter = true);
    void clearTrace();
    // The automatic re-scale's steps a window adds: after the scale box is set, and before the
    // value labels are redrawn.
    virtual void autoScaleBoxSet() {}
    virtual void autoScaleRelabel() {}

private:
    ChartRules rules_;
};

}  // namespace panels
