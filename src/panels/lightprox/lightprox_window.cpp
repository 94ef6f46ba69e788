// Construction, layout, start-up and views of the light-and-proximity window.
#include "panels/lightprox/lightprox_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/option_widgets.h"
#include "panels/common/paired_window_steps.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"
#include "panels/lightprox/lightprox_protocol.h"
#include "platform/forms/convert.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/verdict.h"
#include "platform/forms/widgets.h"
#include "plot/modwaveform_als.h"

namespace panels::lp {

using forms::MakeButton;
using forms::MakeEdit;
using forms::MakeGroup;
using forms::MakeLabel;
using forms::MakeShape;

// Builds the window in a fixed order: buildControls makes the widgets and marks the start
// selections, buildLayout places them, applyStoredStates hides what stays out of sight and
// declareViews lists what the two views switch. wireHandlers comes last, so the selections made
// while building reach none of the handlers it connects. The measurement state is set later, in
// Form_Load.
LightProxWindow::LightProxWindow(const LightProxLayout& layout) : layout_(layout) {
    setWindowTitle(layout_.caption);
    Label13->setText(QStringLiteral("USB Comm"));
    buildControls();
    // buildLayout uses the widget pointers that buildControls fills, so it cannot move above that
    // call. The least size set next is the twips figure at 15 twips a pixel: 15240 / 15 = 1016 and
    // 10245 / 15 = 683.
    forms::SetScrollingContent(this, buildLayout());
    // The stored layout's client area (15240 x 10245 twips): the window is never smaller, and
    // grows beyond it where what it shows needs more.
    forms::SetLeastClientSize(this, QSize(1016, 683));
    applyStoredStates();
    declareViews();
    wireHandlers();
}

// Creates the widgets and gives the smaller frames their inner layouts; the outer columns are left
// to buildLayout. The order matters wherever a step uses a pointer made earlier: a frame before
// the options inside it, the chart before its interval box is handed on, the run buttons and
// Label18 before Chart->setHost.
void LightProxWindow::buildControls() {
    // Register panel: the two writable registers, their read-back, the ADC and TB rows, the sync.
    RegisterPanelConfig config;
    config.headings = {QStringLiteral("b000"), QStringLiteral("b001")};
    config.initialTexts = {QStringLiteral("00"), QStringLiteral("00")};
    config.registerButtons = false;
    config.readLamps = {4, 5};
    config.readRows = {{QStringLiteral("ADC"), 4, 5, 8, 9}, {QStringLiteral("TB"), 6, 7, 10, 11}};
    config.syncLamp = 12;
    config.syncCaption = QStringLiteral("Sync &h80");
    Frame2 = new RegisterPanel(config);
    // ShpInd gathers the lamps that the register panel made under one numbering: 0 and 1 from its
    // write side, 4 and 5 for the read-back, 8 to 11 for the ADC and TB rows, 12 for the sync.
    // Indexes 2, 3, 6 and 7 get no lamp here.
    for (int i : {0, 1}) ShpInd.add(i, Frame2->ShpIndwr[i]);
    for (int i : {4, 5, 8, 9, 10, 11, 12}) ShpInd.add(i, Frame2->ShpIndrd[i]);

    // Mode Select.
    Frame1 = MakeGroup(QStringLiteral("Frame1"), QStringLiteral("Mode Select"));
    frmMeasure = MakeGroup(QStringLiteral("frmMeasure"), OperationField().frame);
    // The layout's list decides which operations exist as well as their order. The TSR63122 list
    // leaves out 1 and 5, so an element must be tested with Exists before it is used by a fixed
    // index. Element 0 is in both lists and is selected below without a test.
    AddFieldOptions(OptMeasure, OperationField(), frmMeasure, new QVBoxLayout(frmMeasure),
                    layout_.operations);
    // A tall operation gets twice its natural height: a size hint of 20 pixels becomes 40.
    for (int i : layout_.tallOperations)
        if (OptMeasure.Exists(i)) OptMeasure[i]->setFixedHeight(2 * OptMeasure[i]->sizeHint().height());
    if (OptMeasure.Exists(4))
        OptMeasure[4]->setToolTip(
            QStringLiteral("Dual Reading Mode, Prox and IR are measured separately and the result is "
                           "calculated by the controller."));
    if (OptMeasure.Exists(3)) OptMeasure[3]->setToolTip(QStringLiteral("Read Proximity Only"));
    {
        // Tab passes the operations in the design's sequence, wherever a layout stands them.
        QWidget* previous = nullptr;
        // Each button found is chained to the last one found, and a missing element is skipped
        // without breaking the chain. For the TSR63122 the order becomes 0, 2, 4, 3, 6, 8, 7, 9.
        for (int i : {0, 1, 2, 4, 3, 5, 6, 8, 7, 9}) {
            if (!OptMeasure.Exists(i)) continue;
            if (previous) QWidget::setTabOrder(previous, OptMeasure[i]);
            previous = OptMeasure[i];
        }
    }
    frItime = MakeGroup(QStringLiteral("frItime"), ResolutionField().frame);
    Frame5 = MakeGroup(QStringLiteral("Frame5"), TimingField().frame);
    {
        auto* l = new QVBoxLayout(Frame5);
        auto* row = new QHBoxLayout;
        AddFieldOptions(OptExtTime, TimingField(), Frame5, row);
        l->addLayout(row);
        auto* eoc = new forms::CheckBox(QStringLiteral("Delay to first Sync"), Frame5);
        eoc->setObjectName(QStringLiteral("ChkEOC1_0"));
        ChkEOC1.add(0, eoc);
        txtSync1Delay.add(0, MakeEdit(QStringLiteral("txtSync1Delay_0"), QStringLiteral("2"), 34));
        auto* sync = new QHBoxLayout;
        sync->addWidget(eoc);
        sync->addWidget(txtSync1Delay[0]);
        l->addLayout(sync);
    }
    {
        // Frame5 stands beside the resolutions, not inside their frame: Qt makes every option
        // button below a frame one exclusive set, which would tie the timing to the resolution.
        auto* bits = new QHBoxLayout(frItime);
        AddFieldOptions(OptITime, ResolutionField(), frItime, bits);
        bits->addWidget(MakeLabel({}, QStringLiteral("N-bit A/D Converter")));
    }
    Frame4 = MakeGroup(QStringLiteral("Frame4"), MeasurementModeField().frame);
    AddFieldOptions(OptMeasMode, MeasurementModeField(), Frame4, new QHBoxLayout(Frame4));
    // The four fields name OptIRMode, OptGain, OptPSrc and OptMFreq. The start selections at the
    // end of this method set those arrays, so this call has to stay ahead of them.
    buildModeAndDriverFrames(SchemeField(), RangeField(), DriverCurrentField(), ModulationField());

    // Communication test.
    buildCommTestFrame();

    // Register and measurement buttons.
    Frame11 = MakeGroup(QStringLiteral("Frame11"), QString());
    cmdProx_IR = MakeButton(QStringLiteral("cmdProx_IR"), QStringLiteral("Prox-IR"));
    cmdSync = MakeButton(QStringLiteral("cmdSync"), QStringLiteral("Send Sync"));
    cmdReadTB = MakeButton(QStringLiteral("cmdReadTB"), QStringLiteral("Read T.B."));
    cmdRead_ADC = MakeButton(QStringLiteral("cmdRead_ADC"), QStringLiteral("Read ADC "));
    cmdRead_All = MakeButton(QStringLiteral("cmdRead_All"), QStringLiteral("Read Regs b000-01"));
    cmdSetControl = MakeButton(QStringLiteral("cmdSetControl"), QStringLiteral("Write Command II  b001"));
    cmdSetCommand = MakeButton(QStringLiteral("cmdSetCommand"), QStringLiteral("Write Command b000"));
    {
        auto* g = new QGridLayout(Frame11);
        g->addWidget(cmdSetCommand, 0, 0);
        g->addWidget(cmdSetControl, 0, 1);
        g->addWidget(cmdRead_All, 1, 0);
        g->addWidget(cmdRead_ADC, 1, 1);
        g->addWidget(cmdReadTB, 2, 0);
        g->addWidget(cmdSync, 2, 1);
        g->addWidget(cmdProx_IR, 3, 0);
    }

    // The paired measurement's boxes and results.
    for (int i = 0; i < 7; ++i)
        txtProx_IR.add(i, MakeEdit(IndexedName("txtProx_IR", i), i < 4 ? QStringLiteral("00") : QString(),
                                   i < 4 ? 30 : 60));
    Frame9 = MakeGroup(QStringLiteral("Frame9"), QString());
    {
        auto* g = new QGridLayout(Frame9);
        g->addWidget(MakeLabel({}, QStringLiteral("Prox Hex       IR Hex          ")), 0, 0, 1, 4);
        for (int i = 0; i < 4; ++i) g->addWidget(txtProx_IR[i], 1, i);
        g->setColumnStretch(4, 1);
    }
    Frame10 = MakeGroup(QStringLiteral("Frame10"), QStringLiteral("Prox-IR"));
    ShpOVRange.add(0, MakeShape(QStringLiteral("ShpOVRange_0")));
    ShpOVRange.add(1, MakeShape(QStringLiteral("ShpOVRange_1")));
    FrProxIRStab = MakeGroup(QStringLiteral("FrProxIRStab"), QStringLiteral("Prox-IR Stability"));
    fraPROXADJ = MakeGroup(QStringLiteral("fraPROXADJ"), QStringLiteral("Prox ADJ"));
    Frame12 = MakeGroup(QStringLiteral("Frame12"), QStringLiteral("Prox-ADJ Readings"));
    buildEngineeringControls();
    {
        auto* g = new QGridLayout(Frame10);
        const char* heads[3] = {"Prox", "IR", "Prox-IR"};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(MakeLabel({}, QString::fromLatin1(heads[i])), 0, i);
            // Boxes 0 to 3 of this array hold the hex bytes in Frame9; 4 + i picks the results, so
            // box 4 is Prox, 5 is IR and 6 is their difference.
            g->addWidget(txtProx_IR[4 + i], 1, i);
        }
        auto* ov = new QHBoxLayout;
        ov->addWidget(MakeLabel({}, QStringLiteral("Over Range  V")));
        ov->addWidget(ShpOVRange[0]);
        ov->addWidget(ShpOVRange[1]);
        ov->addStretch();
        g->addLayout(ov, 2, 0, 1, 3);
    }
    Frame14 = MakeGroup(QStringLiteral("Frame14"), QStringLiteral("Auto-Gain Switch%"));
    txtGainTrip.add(0, MakeEdit(QStringLiteral("txtGainTrip_0"), QStringLiteral(".90"), 40));
    txtGainTrip.add(1, MakeEdit(QStringLiteral("txtGainTrip_1"), QStringLiteral(".20"), 40));
    {
        auto* l = new QHBoxLayout(Frame14);
        l->addWidget(MakeLabel({}, QStringLiteral("UpGain%")));
        l->addWidget(txtGainTrip[0]);
        l->addWidget(MakeLabel({}, QStringLiteral("DnGain%")));
        l->addWidget(txtGainTrip[1]);
    }

    // Loop On Measurement.
    Frame3 = MakeGroup(QStringLiteral("Frame3"), QStringLiteral("Loop On Measurement"));
    cmdSample = MakeButton(QStringLiteral("cmdSample"), QStringLiteral("Start"));
    cmdEndSampling = MakeButton(QStringLiteral("cmdEndSampling"), QStringLiteral("Stop"));
    cmdAbort = MakeButton(QStringLiteral("cmdAbort"), QStringLiteral("Terminate"));
    txtSampling_Delay = MakeEdit(QStringLiteral("txtSampling_Delay"), QStringLiteral("100"), 50);
    Label9_0 = MakeLabel(QStringLiteral("Label9_0"), QStringLiteral("Integration Time"));
    Label3_0 = MakeLabel(QStringLiteral("Label3_0"), QStringLiteral("ADC"));
    txtADHex = MakeEdit(QStringLiteral("txtADHex"), QString(), 60);
    txtADDec = MakeEdit(QStringLiteral("txtADDec"), QString(), 60);
    // The byte boxes are hidden but still placed in row 3 of the grid below. Qt keeps an explicit
    // hide when the widget gets its parent, and a hidden widget takes no room in a layout.
    for (int i = 0; i < 3; ++i) {
        txtSampleByte.add(i, MakeEdit(IndexedName("txtSampleByte", i), QString(), 30));
        txtSampleByte[i]->setVisible(false);
    }
    {
        auto* g = new QGridLayout(Frame3);
        g->addWidget(cmdSample, 0, 0);
        g->addWidget(cmdEndSampling, 0, 1);
        g->addWidget(cmdAbort, 0, 2);
        g->addWidget(Label9_0, 1, 0);
        g->addWidget(txtSampling_Delay, 1, 1);
        g->addWidget(Label3_0, 2, 0);
        g->addWidget(txtADHex, 2, 1);
        g->addWidget(txtADDec, 2, 2);
        for (int i = 0; i < 3; ++i) g->addWidget(txtSampleByte[i], 3, i);
    }

    // Readings.
    Label16 = MakeLabel(QStringLiteral("Label16"), QStringLiteral("ADC Reading"));
    txtReading = MakeEdit(QStringLiteral("txtReading"), QString(), 70);
    Label17 = MakeLabel(QStringLiteral("Label17"), QStringLiteral("TB"));
    txtReading2 = MakeEdit(QStringLiteral("txtReading2"), QString(), 70);
    txtReading3 = MakeEdit(QStringLiteral("txtReading3"), QString(), 70);
    Label36 = MakeLabel(QStringLiteral("Label36"), QStringLiteral("ADC Reading"));
    txtADCRaw = MakeEdit(QStringLiteral("txtADCRaw"), QString(), 70);
    lblRange = MakeLabel(QStringLiteral("lblRange"), QStringLiteral("Range Change"));

    // Chart and its timing.
    Chart = new ChartPanel(this);
    ChartStyle style;
    style.manualSetsRightLabels = false;
    style.manualYields = false;
    style.autoLamp = false;
    style.autoStopYields = 100;
    style.autoResetsTrace = false;
    style.autoSymmetricSigned = true;
    style.initWaveform = true;
    Chart->setStyle(style);
    Picture1 = Chart->Picture1;
    Picture2 = Chart->Picture2;
    // The two scale texts last only until Form_Load, which writes 4095 and 0 over them. The
    // interval box is passed to loadRecording there, together with the text "8".
    Chart->txtScale->setText(QStringLiteral("25000"));
    Chart->txtScaleMin->setText(QStringLiteral("-25000"));
    Chart->txtInterval->setText(QStringLiteral("25"));
    buildGraphTimingFrame(Chart->txtInterval);
    frmGraphSelect = MakeGroup(QStringLiteral("frmGraphSelect"), QStringLiteral("Graph Option Select"));
    // The only choice is "Count", and applyStoredStates hides its frame, so the selection made
    // below stands unless code changes it.
    AddCaptionOptions(OptGraph, QStringLiteral("OptGraph"), {{0, "Count"}}, frmGraphSelect,
                      new QHBoxLayout(frmGraphSelect));
    cmdCollectData =
        MakeButton(QStringLiteral("cmdCollectData"), QStringLiteral("Collect / Graph Real Time Data"));
    cmdStopData =
        MakeButton(QStringLiteral("cmdStopData"), QStringLiteral("Stop Real Time Data Acquisition"));
    cmdBatchShow = MakeButton(QStringLiteral("cmdBatchShow"), QStringLiteral("Run Script"));
    cbSend = MakeButton(QStringLiteral("cbSend"), QStringLiteral("Send All"));
    lblGraphMultiple = MakeLabel(QStringLiteral("lblGraphMultiple"), QStringLiteral("Graph Multiple"));
    txtDriverHandle = MakeEdit(QStringLiteral("txtDriverHandle"), QString(), 60);

    // Measurement file.
    frmDataRecord = MakeGroup(QStringLiteral("frmDataRecord"), QStringLiteral("Save Measurements to File"));
    txtFilePath = MakeEdit(QStringLiteral("txtFilePath"), QString(), 300);
    chkAppend = new forms::CheckBox(QStringLiteral("Append"));
    chkAppend->setObjectName(QStringLiteral("chkAppend"));
    cmdBrowse = MakeButton(QStringLiteral("cmdBrowse"), QStringLiteral("Browse"));
    cmdStartRec.add(0, MakeButton(QStringLiteral("cmdStartRec_0"), QStringLiteral("Write to Disk")));
    Label18 = MakeLabel(QStringLiteral("Label18"), QString());
    // The braces take the pointers as they are at this moment, so both buttons and Label18 must
    // already be made; moved higher, the chart would receive unset ones. The callback lets the
    // chart enter cmdCollectData_Click without knowing the window's type.
    Chart->setHost({[this] { cmdCollectData_Click(); }, cmdCollectData, cmdStopData, Label18});
    lblLoop_Count = MakeLabel(QStringLiteral("lblLoop_Count"), QString());
    Label11 = MakeLabel(QStringLiteral("Label11"), QStringLiteral("Captured Readings"));
    {
        auto* g = new QGridLayout(frmDataRecord);
        g->addWidget(txtFilePath, 0, 0, 1, 3);
        g->addWidget(chkAppend, 1, 0);
        g->addWidget(cmdBrowse, 1, 1);
        g->addWidget(cmdStartRec[0], 1, 2);
        g->addWidget(Label18, 2, 0, 1, 3);
        g->addWidget(Label11, 3, 0);
        g->addWidget(lblLoop_Count, 3, 1);
    }

    // wireHandlers connects the Tick of these three timers, so they must be ready before it runs.
    // cmdAbort has to be made before this call.
    makeLoopTimers(TmrSample, TimerIPol, Tmr_Integration, cmdAbort);

    // The layout's selections (no handler runs for them).
    OptMeasure.setValue(0, true);
    // Element 1 is the 12-bit resolution, with a full scale of 4095; the other arrays start at
    // element 0. These are only the marks the window is built with: Form_Load calls
    // SelectPairedDefaults once the state and the registers are loaded.
    OptITime.setValue(1, true);
    OptExtTime.setValue(0, true);
    OptMeasMode.setValue(0, true);
    OptIRMode.setValue(0, true);
    OptGain.setValue(0, true);
    OptPSrc.setValue(0, true);
    OptMFreq.setValue(0, true);
    OptTimeBase.setValue(0, true);
    OptGraph.setValue(0, true);
    OptGainMode.setValue(0, true);
    OptIRDRMode.setValue(0, true);
}

// Places the finished widgets in three columns and returns the body, which the constructor hands
// to the scrolling area. It makes no control except a few plain labels. The last part reserves
// widths and room, so that captions and hidden controls that change during a run do not shift
// their neighbours.
QWidget* LightProxWindow::buildLayout() {
    auto* body = new QWidget;
    auto* cols = new QHBoxLayout(body);
    cols->setContentsMargins(0, 0, 0, 0);

    // Left: the options a user measures with.
    auto* left = new QVBoxLayout;
    {
        auto* l = new QVBoxLayout(Frame1);
        l->addWidget(frmMeasure);
        l->addWidget(frItime);
        l->addWidget(Frame5);
        auto* modes = new QHBoxLayout;
        modes->addWidget(Frame4);
        modes->addWidget(Frame8);
        l->addLayout(modes);
        // applyStoredStates hides both frames of this row, and the row then takes no height until
        // one of them is shown.
        auto* auto_ = new QHBoxLayout;
        auto_->addWidget(Frame13);
        auto_->addWidget(Frame15);
        l->addLayout(auto_);
        layDriverFrame();
    }
    left->addWidget(Frame1);
    left->addWidget(frmadccontrol);
    left->addWidget(frmMode);
    left->addWidget(Frame14);
    // The operation choices show and hide the Prox-IR frames: nothing stands below them, and
    // the results stay beside the options in either view.
    left->addWidget(Frame10);
    // Each of the three columns ends in a stretch that takes the spare height. The frames
    // therefore stay packed at the top, and showing or hiding one moves only what stands below it.
    left->addStretch(1);

    // Middle: the developer's registers, buttons, the pair's results and the sampling loop.
    auto* middle = new QVBoxLayout;
    middle->addWidget(FrmDevice);
    auto* regs = new QHBoxLayout;
    regs->addWidget(Frame2);
    regs->addWidget(Frame11);
    middle->addLayout(regs);
    middle->addWidget(Frame3);
    middle->addWidget(frmTimeBase);
    middle->addWidget(frmGraphSelect);
    middle->addWidget(Frame12);
    middle->addWidget(Frame9);
    // The engineering frames stay short here rather than lengthen the option column.
    middle->addWidget(FrProxIRStab);
    middle->addWidget(fraPROXADJ);
    middle->addStretch(1);

    // Right: the chart, its scale, the readings, the collection and the recording.
    auto* right = new QVBoxLayout;
    right->addWidget(Picture2);
    right->addWidget(lblRange);
    right->addLayout(Chart->ScaleGrid());
    {
        // The reading and, in light operations, the count it came from; the time-base boxes
        // under them.
        auto* reading = new QHBoxLayout;
        for (QWidget* c : std::initializer_list<QWidget*>{Label16, txtReading, Label36, txtADCRaw})
            reading->addWidget(c);
        reading->addStretch(1);
        right->addLayout(reading);
        auto* timeBase = new QHBoxLayout;
        for (QWidget* c : std::initializer_list<QWidget*>{Label17, txtReading2, txtReading3})
            timeBase->addWidget(c);
        timeBase->addStretch(1);
        right->addLayout(timeBase);
    }
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(cmdCollectData);
    runRow->addWidget(cmdStopData);
    runRow->addStretch(1);
    right->addLayout(runRow);
    right->addWidget(frmDataRecord);
    auto* status = new QHBoxLayout;
    status->addWidget(ShpAttach);
    status->addWidget(MakeLabel({}, QStringLiteral("USB Attach")));
    status->addWidget(ShpHandleStatus);
    status->addWidget(Label13);
    status->addStretch();
    status->addWidget(lblGraphMultiple);
    status->addWidget(txtDriverHandle);
    status->addWidget(cbSend);
    status->addWidget(cmdBatchShow);
    status->addWidget(Command4);
    right->addLayout(status);
    right->addStretch(1);

    // The columns were made without a parent. Adding them to cols, the layout of body, passes on
    // their ownership and makes body the parent of the widgets placed directly in them. A column
    // left out here would leave its parentless widgets without an owner, and showing one would
    // open it as a separate window.
    cols->addLayout(left);
    cols->addLayout(middle);
    cols->addLayout(right);

    FixRunCaptionWidths(cmdCollectData, Label18);
    // These labels change their text with the operation. The lists name the captions to reserve
    // room for, so a new, longer caption has to be added here too, or it may be cut off.
    forms::FixWidthFor(Label16, {QStringLiteral("ADC Reading"), QStringLiteral("Lux Reading"),
                                 QStringLiteral("Prox-IR-ADJ")});
    forms::FixWidthFor(Label9_0,
                       {QStringLiteral("Integration Time"), QStringLiteral("Delay Command to Sample"),
                        QStringLiteral("Delay Between Samples")});
    // The frame's caption follows the operation: room for the longest, so no caption reflows it.
    Frame3->setMinimumWidth(
        Frame3->fontMetrics().horizontalAdvance(QStringLiteral("No Measurement:Power Down")) + 40);
    forms::FixWidthFor(lblLoop_Count, {QStringLiteral("-10"), QStringLiteral(" 1000")});
    // A label whose size may change asks for a new layout of the whole window on every text.
    lblLoop_Count->setFixedHeight(lblLoop_Count->sizeHint().height());
    // Controls a run or the communication test shows and hides keep their room, so nothing
    // beside them moves.
    KeepRoomWhenHidden({cmdStopData, Command4, lblRange, Label6, Label14, txtTime1, txtTime3, cmdSample,
                        cmdEndSampling, txtADHex, Label36, txtADCRaw, LblCommTest});
    // Has to follow the three column additions, because only they make the frames descendants of
    // body.
    NarrowFrameMargins(body, Frame2);
    return body;
}

// Hides the controls that exist but do not belong to the opening display. They are hidden rather
// than left out, so code that uses their pointers still works and can show them later. It runs
// after buildLayout, and Qt keeps these explicit hides when the window itself is shown.
void LightProxWindow::applyStoredStates() {
    for (QWidget* w : std::initializer_list<QWidget*>{Frame13,
                                                      Frame15,
                                                      Frame10,
                                                      FrProxIRStab,
                                                      fraPROXADJ,
                                                      Frame12,
                                                      Frame14,
                                                      frmGraphSelect,
                                                      cmdBatchShow,
                                                      cmdAbort,
                                                      Chart->cmdDrawTrace,
                                                      Chart->cmdRestoreScreen,
                                                      Chart->cmdSaveScreen,
                                                      Chart->cmdWaveformINit,
                                                      cbSend,
                                                      Chart->chkAutoAuto,
                                                      lblGraphMultiple,
                                                      lblKfactor,
                                                      txtDriverHandle,
                                                      lblRange,
                                                      Chart->ShpInd3,
                                                      Chart->txtScaleMin2})
        w->setVisible(false);
    // A hidden operation keeps its button and its index. The Exists test lets a layout name an
    // element that it does not offer.
    for (int i : layout_.hiddenOperations)
        if (OptMeasure.Exists(i)) OptMeasure[i]->setVisible(false);
    // The second scheme is both hidden and disabled, so showing it again is not enough to make it
    // usable: it must be enabled as well.
    OptIRMode[1]->setVisible(false);
    OptIRMode[1]->setEnabled(false);
    // With both elements disabled the user cannot move the selection from element 0, set in
    // buildControls.
    OptTimeBase[0]->setEnabled(false);
    OptTimeBase[1]->setEnabled(false);
    forms::PaintVerdict(LblCommTest, false);
}

// Prepares the lists for the two views. A ViewSet holds the widgets to show first and those to
// hide second: the compact view hides the reduced set, and the full view shows the same widgets in
// another order. A widget added to one list must be added to the other, or it would stay hidden
// after a return to the full view. OptITime elements 2 and 3 are the 8-bit and 4-bit resolutions.
void LightProxWindow::declareViews() {
    // The reduced-view set in its table order; the full view shows it in its own order.
    std::vector<QWidget*> reduced = {FrmDevice,     Frame4,      Frame5,     Frame10, Frame11,
                                     Frame9,        Frame2,      Frame8,     Frame3,  frmTimeBase,
                                     frmDataRecord, OptITime[2], OptITime[3]};
    for (int i : layout_.reducedOperations)
        if (OptMeasure.Exists(i)) reduced.push_back(OptMeasure[i]);
    const std::vector<QWidget*> buttons = {cmdSetCommand, cmdSetControl, cmdRead_All, cmdRead_ADC,
                                           cmdReadTB,     cmdSync,       cmdProx_IR};
    reduced.insert(reduced.end(), buttons.begin(), buttons.end());
    std::vector<QWidget*> full = {Frame10,       Frame11,     Frame4,     Frame5, FrmDevice,
                                  Frame9,        Frame2,      Frame8,     Frame3, frmTimeBase,
                                  frmDataRecord, OptITime[2], OptITime[3]};
    for (int i : layout_.reducedOperations)
        if (OptMeasure.Exists(i)) full.push_back(OptMeasure[i]);
    full.insert(full.end(), buttons.begin(), buttons.end());
    ViewSet compact{{}, reduced};
    // The time-base boxes and their label are only in the compact view's hide list. The full
    // view's list does not name them, so showing them again is left to other code.
    compact.hide.insert(compact.hide.end(), {txtReading3, txtReading2, Label17});
    setViews(std::move(compact), ViewSet{full, {}});
}

// Connects the controls to the window's handlers. Each option array passes the index of the
// clicked element, so one handler serves a whole group. With this as the context object, Qt drops
// the connections when the window is destroyed. It must run once only, since a second call would
// make each handler run twice per click.
void LightProxWindow::wireHandlers() {
    // Of the panel's four handlers only the key press is given. It receives the key by reference,
    // so txtRegHex_KeyPress can change it.
    Frame2->setHandlers({{}, {}, [this](int i, int& k) { txtRegHex_KeyPress(i, k); }, {}});
    connect(&OptMeasure, &forms::OptionArray::Click, this, [this](int i) { OptMeasure_Click(i); });
    connect(&OptExtTime, &forms::OptionArray::Click, this, [this](int i) { OptExtTime_Click(i); });
    connect(&OptMeasMode, &forms::OptionArray::Click, this, [this](int i) { OptMeasMode_Click(i); });
    connect(&OptIRMode, &forms::OptionArray::Click, this, [this](int i) { OptIRMode_Click(i); });
    connect(&OptITime, &forms::OptionArray::Click, this, [this](int i) { OptITime_Click(i); });
    connect(&OptGain, &forms::OptionArray::Click, this, [this](int i) { OptGain_Click(i); });
    connect(&OptMFreq, &forms::OptionArray::Click, this, [this](int i) { OptMFreq_Click(i); });
    connect(&OptPSrc, &forms::OptionArray::Click, this, [this](int i) { OptPSrc_Click(i); });
    connect(&OptMode, &forms::OptionArray::Click, this, [this](int i) { OptMode_Click(i); });
    connect(&OptGainMode, &forms::OptionArray::Click, this, [this](int i) { OptGainMode_Click(i); });
    connect(&OptIRDRMode, &forms::OptionArray::Click, this, [this](int i) { OptIRDRMode_Click(i); });
    connect(&OptGraph, &forms::OptionArray::Click, this, [this](int i) { OptGraph_Click(i); });
    connect(&OptTimeBase, &forms::OptionArray::Click, this, [this](int i) { OptTimeBase_Click(i); });
    connect(ChStab, &forms::CheckBox::Click, this, [this] { ChStab_Click(); });
    WirePairedRegisterButtons(*this);

    WirePairedRunButtons(*this);
    connect(cmdStartRec[0], &QPushButton::clicked, this, [this] { cmdStartRec_Click(0); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(cmdBatchShow, &QPushButton::clicked, this, [this] { cmdBatchShow_Click(); });
    connect(TmrSample, &forms::Timer::Tick, this, [this] { TmrSample_Timer(); });
    connect(TimerIPol, &forms::Timer::Tick, this, [this] { TimerIPol_Timer(); });
    connect(Tmr_Integration, &forms::Timer::Tick, this, [this] { Tmr_Integration_Timer(); });
}

// Sets the start state and fills the display. The panel and link records are shared with helpers
// outside this class, so their fields are set before the helpers that may read them run. Then come
// the devices, the registers, the recording and the chart, after them the default selections, and
// the compact view last.
void LightProxWindow::Form_Load() {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();

    beginLoad();
    // In step with the elements of RangeField(): index 2, "16000", finds 16000 here. RangeIndex 0
    // below therefore means the 1000 range. A change to one list needs the same change in the
    // other.
    P.RangeLux = {1000, 4000, 16000, 64000};
    // Both flags live in the shared link state, so a stop or a run flag left from earlier use
    // would otherwise carry over into this window.
    S.AbortRequested = false;
    S.CollectRunning = false;
    P.RangeIndex = 0;
    P.UnitLabel = P.UnitLabel2 = QStringLiteral("AD Cnt");
    P.DeveloperView = true;
    P.OnceMode = true;
    S.I2cPipe = 2;
    P.RextOhms = 500000;
    P.KFactor = 1;
    useFirstDevice(layout_.devices);
    P.ProxIrMode = P.ProxMode = P.ProxAdjMode = P.ExternalTiming = P.AutoGain = P.AutoIrdr = false;
    P.GainIndex = 0;
    P.IrdrIndex = 0;
    P.ProxScheme = 0;
    P.AdcBits = 16;

    loadDevices({.sampleTimer = TmrSample, .commTest = LblCommTest}, layout_.devices);
    loadSingleReading({});

    LoadPairedRegisters(*Frame2);

    loadRecording(txtFilePath, CommonDialog2FileName, Chart->txtInterval, QStringLiteral("8"), SampleLabel);
    txtADCRaw->setVisible(true);
    // 4095 is the full scale of a 12-bit reading, 2^12 - 1, and the minimum of 0 suits unsigned
    // counts. The texts are written before the right-hand labels are derived and the chart is
    // started, so both find the new scale.
    Chart->txtScale2->setText(QStringLiteral("4095"));
    Chart->txtScale->setText(QStringLiteral("4095"));
    Chart->txtScaleMin->setText(QStringLiteral("0"));
    rightLabelsFromFullScale();
    StartPairedChart(*this);

    showLoadedFrames(frmMode, frmTimeBase);
    Paint(ShpHandleStatus, ColorGood());

    // Unlike the selections in buildControls, these are made with the option handlers already
    // connected, so the state above has to be complete by now.
    SelectPairedDefaults(*this);
    // Kept last because frmTimeBase, passed to showLoadedFrames above, is also in the compact
    // view's hide list; in the reverse order it could stay visible.
    ApplyReducedView();
}

// The flag is set before the two calls, so both run with DeveloperView true whatever it was
// before.
void LightProxWindow::ApplyReducedView() {
    PanelState().DeveloperView = true;
    ShowCompactView();
    Messages();
}

// Shows the stored copy of a register and starts no transfer, so the copy must be updated before
// this call for the display to follow. The index goes unchecked to both the copy and the panel, so
// r has to be a register that both hold, such as 0 or 1.
void LightProxWindow::showRegister(int r) {
    Frame2->ShowRegister(r, PanelState().RegShadow[r]);
}

}  // namespace panels::lp
