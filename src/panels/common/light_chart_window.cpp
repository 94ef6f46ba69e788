/*
 * Builds the controls of a light sensor window with a scrolling chart, lays them out in pieces and
 * wires them to their handlers. The handlers change the scale or the time axis through shared
 * state in PanelState and the plot's waveform. To alter the scale under a running collection they
 * clear CollectRunning and yield, then redraw the labels and, where the rules ask for it, start
 * collecting again. The values in rules_ select between variants of this behaviour.
 */
#include "panels/common/light_chart_window.h"

#include <algorithm>
#include <optional>

#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/window_handlers.h"
#include "platform/forms/convert.h"
#include "platform/forms/widgets.h"
#include "plot/modwaveform_als.h"

namespace panels {

using forms::MakeButton;
using forms::MakeEdit;
using forms::MakeGroup;
using forms::MakeLabel;
using forms::MakeShape;

// The layout and wiring helpers also use controls that are not made here, such as txtScale,
// txtInterval and cmdStopData; those must exist before the helpers run.
LightChartWindow::LightChartWindow() {
    frmMode = MakeGroup(QStringLiteral("frmMode"), QStringLiteral("Device Mode Control"));
    LblCommTest = MakeLabel(QStringLiteral("LblCommTest"), QStringLiteral("Fail"));
    frmTimeBase = MakeGroup(QStringLiteral("frmTimeBase"), QStringLiteral("Sampling Time Base Control"));

    txtADHex = MakeEdit(QStringLiteral("txtADHex"), QString(), 50);
    txtADDec = MakeEdit(QStringLiteral("txtADDec"), QString(), 60);
    Label18 = MakeLabel(QStringLiteral("Label18"), QString());
    cmdEndSampling = MakeButton(QStringLiteral("cmdEndSampling"), QStringLiteral("Stop Sampling"));
    cmdAbort = MakeButton(QStringLiteral("cmdAbort"), QStringLiteral("Terminate"));
    shpSample = MakeShape(QStringLiteral("shpSample"));

    Picture2 = new forms::PictureBox(kLabelPictureWidth, kLabelPictureHeight);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    // As a child of Picture2 the plot moves with it, so only Picture2 goes into a layout and the
    // offset below counts from its corner.
    Picture1 = new forms::PictureBox(kPlotWidth, kPlotHeight, Picture2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->move(54, 18);
    cmdScale = MakeButton(QStringLiteral("cmdScale"), QStringLiteral("Manual Re-Scale"));
    cmdAutoScale = MakeButton(QStringLiteral("cmdAutoScale"), QStringLiteral("Automatic Re-Scale"));
    cmdCollectData = MakeCollectButton();
    txtTime1 = MakeEdit(QStringLiteral("txtTime1"), QString(), 50);
    txtTime3 = MakeEdit(QStringLiteral("txtTime3"), QString(), 50);

    txtFilePath = MakeEdit(QStringLiteral("txtFilePath"), QString(), 0);
    cmdBrowse = MakeButton(QStringLiteral("cmdBrowse"), QStringLiteral("Browse"));
}

// Ends a running collection without asking for a new one, unlike the re-scale handlers.
void LightChartWindow::txtScale_Click() {
    lnk::Shared().CollectRunning = false;
    Messages();
}

void LightChartWindow::cmdScale_Click() {
    const std::optional<ChartScale> scale =
        ScaleFromBoxes(*txtScale, nullptr, {double(rules_.scaleOffset), /*negativeSpan=*/false});
    // Without a usable scale the handler leaves before touching anything, so a running collection
    // goes on with its old maximum.
    if (!scale) return;
    plot::Waveform().ScaleMax = scale->max;
    lnk::Shared().CollectRunning = false;
    Messages();
    relabelValues();
    // If this reaches RunCollection while a run is still on the stack, that run restarts instead
    // of a second one nesting inside it.
    if (rules_.manualRestarts) cmdCollectData_Click();
}

void LightChartWindow::cmdAutoScale_Click() {
    const PanelStateRec& P = PanelState();
    plot::WaveformState& W = plot::Waveform();
    if (!AutoScaleApplies(rules_.autoScaleBelow)) return;
    // This variant takes the manual path from here on, so whether collecting resumes depends on
    // manualRestarts; the other variant below restarts regardless.
    if (rules_.autoScaleFromStore) {
        const int32_t newest = P.SampleBuf[std::min(P.SampleCount - 1, kSampleLast)];
        txtScale->setText(forms::Str(newest * 1.15));
        Messages();
        cmdScale_Click();
        return;
    }
    // The test looks at the last stored count, the new scale at the last plotted value.
    txtScale->setText(forms::Str(P.CurrentReading * 1.15));
    autoScaleBoxSet();
    Messages();
    // The box is parsed after the yield, so a text changed meanwhile counts. A reading of 1000
    // with an offset of 10 gives 1150 + 10 = 1160; a result that does not convert keeps the old
    // maximum.
    W.ScaleMax = forms::CLng(forms::Val(txtScale->text()) + rules_.scaleOffset).value_or(W.ScaleMax);
    lnk::Shared().CollectRunning = false;
    Messages();
    autoScaleRelabel();
    relabelValues();
    cmdCollectData_Click();
}

void LightChartWindow::relabelTime(int32_t intervalMs, bool yieldAfter) {
    RelabelTimeAxis(
        intervalMs, [this] { DrawGridLabels2(*Picture2, *Picture1); }, *Picture1, yieldAfter);
}

void LightChartWindow::clearTrace() {
    ClearTrace(*Picture1);
}

void LightChartWindow::txtInterval_KeyPress(int& KeyAscii) {
    IntervalBoxEnter(
        KeyAscii, *txtInterval, [this](int32_t ms) { relabelTime(ms); }, [this] { cmdCollectData_Click(); });
}

void LightChartWindow::txtInterval_LostFocus() {
    // The interval is read when the callback runs, not when the focus leaves. Unlike the key
    // handler, this one passes on no way to start a collection.
    IntervalBoxLeft(Label18, [this] { relabelTime(IntervalInBox(*txtInterval), rules_.leaveYieldsAfter); });
}

void LightChartWindow::cmdStopData_Click() {
    shpSample->setVisible(false);
    StopData(Label18);
}

void LightChartWindow::cmdBrowse_Click() {
    BrowseRecording(txtFilePath, CommonDialog2FileName);
}

void LightChartWindow::DrawGrid(forms::PictureBox& pic) {
    // The qualifier is needed: a plain DrawGrid would find this member again and recurse without
    // end.
    panels::DrawGrid(pic);
}

void LightChartWindow::drawChartGrid() {
    DrawGrid(*Picture1);
    DrawGridLabels2(*Picture2, *Picture1);
    // Saved last, so the background that ClearRunStore restores at a run's start already has the
    // grid in it.
    plot::SavePlotBackground(*Picture1);
}

// Only the picture joins the column. The returned grid has no parent yet, so the caller must add
// it to a layout; the cells beyond the first two are free.
QGridLayout* LightChartWindow::startChartColumn(QVBoxLayout* column, const QString& labelName) {
    column->addWidget(Picture2);
    auto* g = new QGridLayout;
    g->addWidget(MakeLabel(labelName, QStringLiteral("Scale Max")), 0, 0);
    g->addWidget(txtScale, 0, 1);
    return g;
}

QHBoxLayout* LightChartWindow::makeRunRow() {
    auto* run = new QHBoxLayout;
    run->addWidget(cmdEndSampling);
    run->addWidget(cmdAbort);
    run->addWidget(shpSample);
    return run;
}

void LightChartWindow::addTimingRow(QGridLayout* grid, int row) {
    grid->addWidget(Label6, row, 0);
    grid->addWidget(txtTime1, row, 1);
    grid->addWidget(Label14, row, 2);
    grid->addWidget(txtTime3, row, 3);
}

// Takes two rows, the given one and the next, each as wide as the four cells of the timing row.
void LightChartWindow::addCollectButtons(QGridLayout* grid, int row) {
    grid->addWidget(cmdCollectData, row, 0, 1, 4);
    grid->addWidget(cmdStopData, row + 1, 0, 1, 4);
}

QGridLayout* LightChartWindow::layRecording(QGroupBox* frame, QPushButton* startRec) {
    // Constructing the grid on the frame installs it there, so the frame must not have a layout
    // already.
    auto* g = new QGridLayout(frame);
    g->addWidget(txtFilePath, 0, 0, 1, 3);
    g->addWidget(chkAppend, 1, 0);
    g->addWidget(cmdBrowse, 1, 1);
    g->addWidget(startRec, 1, 2);
    return g;
}

// Call this once per window: a second call would connect the buttons again, and each click would
// then run its handler twice.
void LightChartWindow::wireRunAndChart() {
    connect(cmdSample, &QPushButton::clicked, this, [this] { cmdSample_Click(); });
    connect(cmdEndSampling, &QPushButton::clicked, this, [this] { cmdEndSampling_Click(); });
    connect(cmdStopData, &QPushButton::clicked, this, [this] { cmdStopData_Click(); });
    connect(cmdAbort, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
    connect(cmdCollectData, &QPushButton::clicked, this, [this] { cmdCollectData_Click(); });
    connect(cmdScale, &QPushButton::clicked, this, [this] { cmdScale_Click(); });
    connect(cmdAutoScale, &QPushButton::clicked, this, [this] { cmdAutoScale_Click(); });
    forms::OnKeyPress(txtInterval, [this](int& key) { txtInterval_KeyPress(key); });
    forms::OnLostFocus(txtInterval, [this] { txtInterval_LostFocus(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
}

}  // namespace panels
