// Construction, layout, load and the settings side of the TSR63101/2 window: the mode write,
// its lists and options, the loop-back test, the reset, the option pages and the unload.
#include "panels/tsr63101/frmTSR63101.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/indicators.h"
#include "panels/common/option_widgets.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/timed_wait.h"
#include "panels/common/tool_windows.h"
#include "panels/common/window_handlers.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/verdict.h"
#include "platform/forms/widgets.h"
#include "platform/usbkit/usbkit.h"
#include "plot/modwaveform_als.h"

using forms::MakeButton;
using forms::MakeEdit;
using forms::MakeGroup;
using forms::MakeLabel;
using forms::MakeShape;
namespace t101 = panels::t101;
using panels::Messages;

namespace {

QListWidget* makeList(const QString& name, int width, int height) {
    auto* l = new QListWidget;
    l->setObjectName(name);
    l->setFixedSize(width, height);
    return l;
}

// A list's items, put in without running a handler.
void fill(QListWidget* list, const QStringList& items) {
    // Filling leaves the list without a current row, so currentRow() gives -1 until selectMode,
    // selectDiode or the user picks one. The mouse handlers below allow for that.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
}

}  // namespace

frmTSR63101::frmTSR63101() {
    setWindowTitle(QStringLiteral("TSR6310X Ambient Light Sensor Evaluation Software"));
    // Only Enter yields after the time axis is relabelled; leaving the interval box does not.
    setChartRules({.leaveYieldsAfter = false, .autoScaleFromStore = true});
    // The order is fixed. buildLayout places the widgets that buildControls has made and adds the
    // option buttons itself, and wireHandlers comes last so that no setting made while building
    // runs a handler of this window.
    buildControls();
    forms::SetScrollingContent(this, buildLayout());
    wireHandlers();
}

void frmTSR63101::buildControls() {
    // The base's Exit button is this window's CommandButton1.
    CommandButton1 = Command4;
    // Both pointers name one widget, so this also renames what the base knows as Command4. A
    // lookup by object name has to use the new name from here on.
    CommandButton1->setObjectName(QStringLiteral("CommandButton1"));

    lst_MainOptions = makeList(QStringLiteral("lst_MainOptions"), 150, 110);
    LstMode2 = makeList(QStringLiteral("LstMode2"), 110, 58);
    LblCommTest->setAutoFillBackground(true);
    forms::PaintVerdict(LblCommTest, false);
    LblCommTest->setFixedWidth(60);
    frmadccontrol = MakeGroup(QStringLiteral("frmadccontrol"), QStringLiteral("TSR63101 Detailed Control"));
    Lst63101_Mode = makeList(QStringLiteral("Lst63101_Mode"), 170, 110);
    {
        QFont mono(QStringLiteral("Monospace"));
        mono.setStyleHint(QFont::TypeWriter);
        Lst63101_Mode->setFont(mono);  // the items line up their bytes by blanks
    }
    cmdSetMode = MakeButton(QStringLiteral("cmdSetMode"), QStringLiteral("Update TSR6310x Mode"));
    txtModeByte = MakeEdit(QStringLiteral("txtModeByte"), QStringLiteral("XX"), 34);
    lblRegSet = MakeLabel(QStringLiteral("lblRegSet"), QStringLiteral("Control Register Not Initialized"));
    {
        QPalette pal = lblRegSet->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        lblRegSet->setPalette(pal);
    }
    // The label switches between these two forms when cmdSetMode_Click succeeds. The second text
    // is a sample for the width: the real one carries whichever two-digit byte was written.
    forms::FixWidthFor(lblRegSet, {QStringLiteral("Control Register Not Initialized"),
                                   QStringLiteral("Control Register set to 8C Hex")});
    cbReset = MakeButton(QStringLiteral("cbReset"), QStringLiteral("Reset  TSR6310x"));
    // The first text is the one the button starts with, the other two are set by cbReset_Click at
    // the start and at the end of a reset. A new text there belongs in this list too.
    forms::FixWidthFor(cbReset, {QStringLiteral("Reset  TSR6310x"), QStringLiteral("Resetting ADC"),
                                 QStringLiteral("Reset")});
    txthDriver = MakeEdit(QStringLiteral("txthDriver"), QStringLiteral("Not Initialized"), 110);

    Label16 = MakeLabel(QStringLiteral("Label16"), QStringLiteral("A/D Count"));
    txtReading = MakeEdit(QStringLiteral("txtReading"), QString(), 70);
    Label17 = MakeLabel(QStringLiteral("Label17"), QStringLiteral("Integration Counter"));
    txtReading2 = MakeEdit(QStringLiteral("txtReading2"), QString(), 70);
    for (int i = 0; i < 3; ++i)
        txtSampleByte.add(i, MakeEdit(panels::IndexedName("txtSampleByte", i), QStringLiteral("Text1"), 40));
    auto* cbo = new QComboBox;
    cbo->setObjectName(QStringLiteral("CboIntTime_5"));
    // The array has a single element and its index is 5, not 0. The layout, the wiring and
    // Form_Load all reach the list as CboIntTime[5].
    CboIntTime.add(5, cbo);
    lblLoop_Count = MakeLabel(QStringLiteral("lblLoop_Count"), QStringLiteral("0"));
    forms::FixWidthFor(lblLoop_Count, {QStringLiteral("-10"), QStringLiteral(" 1000")});
    // A label whose size may change asks for a new layout of the whole window on every text.
    lblLoop_Count->setFixedHeight(lblLoop_Count->sizeHint().height());
    Label18->setMinimumWidth(380);
    Label18->setFixedHeight(Label18->sizeHint().height());
    Label14 = MakeLabel(QStringLiteral("Label14"), QStringLiteral("Command to Record Actual Time"));
    Label6 = MakeLabel(QStringLiteral("Label6"), QStringLiteral("Actual Command to Command Time"));
    txtInterval = MakeEdit(QStringLiteral("txtInterval"), QStringLiteral("120"), 60);
    txtScale = MakeEdit(QStringLiteral("txtScale"), QStringLiteral("15000"), 60);

    txtFilePath->setMinimumWidth(300);
    chkAppend = new forms::CheckBox(QStringLiteral("Append"));
    chkAppend->setObjectName(QStringLiteral("chkAppend"));

    cmdSample = MakeButton(QStringLiteral("cmdSample"),
                           QStringLiteral("Trigger / Read Light Sensor with Selected Delay Time"));
    cmdStopData = MakeButton(QStringLiteral("cmdStopData"), QStringLiteral("Stop Data Acquisition"));
    cmdStartRec = MakeButton(QStringLiteral("cmdStartRec"), QStringLiteral("Write to Disk"));
    cmdRestoreScreen = MakeButton(QStringLiteral("cmdRestoreScreen"), QStringLiteral("Clear Graph"));
    cmdSaveScreen = MakeButton(QStringLiteral("cmdSaveScreen"), QStringLiteral("Save Screen"));
    cmdWaveformINit = MakeButton(QStringLiteral("cmdWaveformINit"), QStringLiteral("Init Waveform"));
    cmdDrawTrace = MakeButton(QStringLiteral("cmdDrawTrace"), QStringLiteral("DrawTrace"));
    frmAbout = MakeButton(QStringLiteral("frmAbout"), QStringLiteral("About"));
    frmAbout->setFlat(true);

    // The period of 25 ms has to match the step that Tmr_Integration_Timer adds to ElapsedMs.
    // Changing one without the other makes the waits in cbReset_Click longer or shorter than they
    // say.
    Tmr_Integration = new forms::Timer(this, 25, false);
    TmrSample = new forms::Timer(this, 1000, false);
    setExitStops(cmdAbort, {Tmr_Integration, TmrSample});

    // Hidden in the layout; nothing in this window shows them.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdAbort, cmdRestoreScreen, cmdSaveScreen, cmdWaveformINit,
                                         cmdDrawTrace, Label13, ShpHandleStatus})
        w->setVisible(false);
    // These start hidden as well, but buildLayout reserves the room of each of them, so showing
    // one later does not shift its neighbours.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdEndSampling, cmdStopData, shpSample, Label6, Label14,
                                                      txtTime1, txtTime3})
        w->setVisible(false);
}

QWidget* frmTSR63101::buildLayout() {
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);

    // Left: the option pages, the device, the mode options and the time base.
    auto* left = new QVBoxLayout;
    left->addWidget(MakeLabel(QString(), QStringLiteral("Options")));
    left->addWidget(lst_MainOptions);
    // The device frame with this window's own captions beside its list and boxes.
    for (QLabel* l : FrmDevice->findChildren<QLabel*>()) {
        // The base's labels are found by their caption, as they are not held in members here. If
        // the base words a caption differently, the comparison fails silently and the label keeps
        // its old name and text.
        if (l->text() == QLatin1String("I2C Adr")) {
            l->setObjectName(QStringLiteral("Label10"));
            l->setText(QStringLiteral("I2C Address"));
        } else if (l->text() == QLatin1String("Actual")) {
            l->setObjectName(QStringLiteral("Label20"));
            l->setText(QStringLiteral("I2C Actual Xmit"));
        }
    }
    // The extra caption goes in only when the frame's top layout is a box layout. With any other
    // kind of layout the cast gives null and the caption is left out, while the rest of the frame
    // still works.
    if (auto* row = qobject_cast<QBoxLayout*>(FrmDevice->layout()))
        row->insertWidget(0, MakeLabel(QStringLiteral("Label15"), QStringLiteral("Device:")));
    left->addWidget(FrmDevice);
    {
        auto* l = new QGridLayout(frmMode);
        auto* opts = new QVBoxLayout;
        // The position in this list is the Index that OptMode_Click switches on: 0 collects, 1
        // powers down, 2 runs the loop-back test. Reordering the captions means reordering the
        // cases.
        panels::AddNumberedOptions(OptMode, QStringLiteral("OptMode"),
                                   {QStringLiteral("Collect Data From"), QStringLiteral("Power Down"),
                                    QStringLiteral("Test Communications")},
                                   frmMode, opts);
        l->addLayout(opts, 0, 0);
        l->addWidget(LstMode2, 0, 1);
        l->addWidget(LblCommTest, 1, 0);
    }
    left->addWidget(frmMode);
    {
        auto* l = new QGridLayout(frmTimeBase);
        auto* opts = new QVBoxLayout;
        panels::AddNumberedOptions(
            OptTimeBase, QStringLiteral("OptTimeBase"),
            {QStringLiteral("Internal Time Base"), QStringLiteral("External Time Base")}, frmTimeBase, opts);
        l->addLayout(opts, 0, 0, 1, 3);
        l->addWidget(MakeLabel(QStringLiteral("Label8"), QStringLiteral("Sample Interval")), 1, 0);
        l->addWidget(txtInterval, 1, 1);
        l->addWidget(MakeLabel(QStringLiteral("Label7"), QStringLiteral("mSec")), 1, 2);
        l->addWidget(MakeLabel(QStringLiteral("Label4"), QStringLiteral("Requested")), 2, 1);
        l->addWidget(Label6, 3, 0);
        l->addWidget(txtTime1, 3, 1);
        l->addWidget(Label14, 4, 0);
        l->addWidget(txtTime3, 4, 1);
        panels::KeepRoomWhenHidden({Label6, Label14, txtTime1, txtTime3});
    }
    left->addWidget(frmTimeBase);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(MakeLabel(QStringLiteral("Label12"), QStringLiteral("USB Device Handle")));
        row->addWidget(txthDriver);
        left->addLayout(row);
        auto* st = new QHBoxLayout;
        st->addWidget(MakeLabel(QString(), QStringLiteral("USB Comm")));
        st->addWidget(ShpAttach);
        st->addWidget(ShpHandleStatus);
        st->addWidget(frmAbout);
        st->addStretch();
        left->addLayout(st);
    }
    left->addStretch();
    columns->addLayout(left);

    // Middle: the detailed control with the mode byte, the readings and the sampling loop.
    auto* mid = new QVBoxLayout;
    {
        auto* g = new QGridLayout(frmadccontrol);
        g->addWidget(Lst63101_Mode, 0, 0, 3, 1);
        g->addWidget(cmdSetMode, 0, 1, 1, 2);
        g->addWidget(MakeLabel(QStringLiteral("Label5"), QStringLiteral(" Control Register")), 1, 1);
        g->addWidget(txtModeByte, 1, 2);
        g->addWidget(lblRegSet, 3, 0, 1, 3);
        g->addWidget(MakeLabel(QStringLiteral("Label3"), QStringLiteral("TSR6310x Readings Decimal / Hex")),
                     4, 0, 1, 3);
        g->addWidget(Label16, 5, 0);
        g->addWidget(txtReading, 5, 1);
        g->addWidget(Label17, 6, 0);
        g->addWidget(txtReading2, 6, 1);
        auto* bytes = new QHBoxLayout;
        for (int i = 0; i < 3; ++i) bytes->addWidget(txtSampleByte[i]);
        bytes->addWidget(txtADHex);
        bytes->addWidget(txtADDec);
        bytes->addStretch();
        g->addLayout(bytes, 7, 0, 1, 3);
    }
    mid->addWidget(frmadccontrol);
    {
        auto* g = new QGridLayout;
        g->addWidget(MakeLabel(QStringLiteral("Label9"), QStringLiteral("Trig to Read Delay Time mSec")), 0,
                     0);
        g->addWidget(CboIntTime[5], 0, 1);
        g->addWidget(cmdSample, 1, 0, 1, 2);
        auto* run = makeRunRow();
        run->addStretch();
        run->addWidget(MakeLabel(QStringLiteral("Label11"), QStringLiteral("Captured Readings")));
        run->addWidget(lblLoop_Count);
        g->addLayout(run, 2, 0, 1, 2);
        g->addWidget(cbReset, 3, 0);
        panels::KeepRoomWhenHidden({cmdSample, cmdEndSampling, cbReset, shpSample});
        mid->addLayout(g);
    }
    {
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(CommandButton1);
        mid->addLayout(row);
    }
    mid->addStretch();
    columns->addLayout(mid);

    // Right: the chart, its controls and the recording.
    auto* right = new QVBoxLayout;
    {
        auto* g = startChartColumn(right, QStringLiteral("lblTrig"));
        g->addWidget(cmdScale, 0, 2);
        g->addWidget(cmdAutoScale, 0, 3);
        addCollectButtons(g, 1);
        // Though hidden, the four buttons are laid out so that they get the window's content as
        // parent and are destroyed with it. No room is kept for them, so the row takes up no space
        // for buttons.
        auto* hidden = new QHBoxLayout;
        for (QWidget* w :
             std::initializer_list<QWidget*>{cmdRestoreScreen, cmdSaveScreen, cmdWaveformINit, cmdDrawTrace})
            hidden->addWidget(w);
        g->addLayout(hidden, 3, 0, 1, 4);
        panels::KeepRoomWhenHidden({cmdStopData});
        right->addLayout(g);
    }
    {
        auto* frame = MakeGroup(QStringLiteral("frmDataRecord"), QStringLiteral("Save Measurements to File"));
        layRecording(frame, cmdStartRec)->addWidget(Label18, 2, 0, 1, 3);
        right->addWidget(frame);
    }
    right->addStretch();
    columns->addLayout(right);

    // The option pages, the loops and the mode options show and hide these: each keeps its
    // room, so nothing moves under the pointer.
    panels::KeepRoomWhenHidden(
        {FrmDevice, frmMode, frmTimeBase, LstMode2, LblCommTest, Label17, txtReading2});
    return content;
}

void frmTSR63101::wireHandlers() {
    connect(cmdSetMode, &QPushButton::clicked, this, [this] { cmdSetMode_Click(); });
    connect(cbReset, &QPushButton::clicked, this, [this] { cbReset_Click(); });
    // The three lists answer to the mouse release and not to a change of row. A click on the row
    // that is already current therefore writes the mode again, and a row set by code or by the
    // arrow keys writes nothing.
    forms::OnMouseUp(Lst63101_Mode, [this](Qt::MouseButton, QPoint) { Lst63101_Mode_MouseUp(); });
    forms::OnMouseUp(LstMode2, [this](Qt::MouseButton, QPoint) { LstMode2_MouseUp(); });
    forms::OnMouseUp(lst_MainOptions, [this](Qt::MouseButton, QPoint) { lst_MainOptions_MouseUp(); });
    connect(&OptMode, &forms::OptionArray::Click, this, [this](int i) { OptMode_Click(i); });
    connect(&OptTimeBase, &forms::OptionArray::Click, this, [this](int i) { OptTimeBase_Click(i); });
    connect(Tmr_Integration, &forms::Timer::Tick, this, [this] { Tmr_Integration_Timer(); });
    connect(TmrSample, &forms::Timer::Tick, this, [this] { TmrSample_Timer(); });
    connect(frmAbout, &QPushButton::clicked, this, [this] { frmAbout_Click(); });
    // The trigger delay list has no behaviour of its own: the sampling loop reads it.
    connect(CboIntTime[5], &QComboBox::activated, this, [] { Messages(); });

    wireRunAndChart();
    forms::OnMouseUp(txtScale, [this](Qt::MouseButton, QPoint) { txtScale_Click(); });
    connect(cmdStartRec, &QPushButton::clicked, this, [this] { cmdStartRec_Click(); });
    // CommandButton1 is the base's Exit button, already wired to its handler.
}

// --- Load and unload ------------------------------------------------------------------------------

void frmTSR63101::Form_Load() {
    panels::PanelStateRec& P = panels::PanelState();
    lnk::SharedState& S = lnk::Shared();
    plot::WaveformState& W = plot::Waveform();

    beginLoad();
    S.I2cPipe = 2;
    useFirstDevice(t101::Devices());
    P.PortBSampleMode = 2;
    S.AbortRequested = false;
    S.CollectRunning = false;
    txtInterval->setText(QStringLiteral("120"));
    lblRegSet->setText(QStringLiteral("Control Register Not Initialized"));
    TmrSample->setEnabled(false);
    // While this is on, choosing the internal time base also writes a mode to the chip.
    // Lst63101_Mode_MouseUp turns it off for a moment to avoid a second write.
    P.WriteThrough = true;
    lnk::InitColors();
    P.Triggered = false;

    fill(Lst63101_Mode, t101::ModeItems());
    // A row of Lst63101_Mode is used directly as the index into this table, so ModeItems and
    // DefaultModeTable must keep the same order. An entry put into one alone would send the wrong
    // byte for the rows after it.
    ModeTable = t101::DefaultModeTable();
    ModeIndex = 0;
    fill(LstMode2, t101::DiodeItems());
    // The verdict stays out of sight until loopBackTest has a result to show.
    LblCommTest->setVisible(false);

    fillDeviceList(t101::Devices());

    P.InternalTiming = true;
    loadSingleReading({Label17, txtReading2});

    fill(lst_MainOptions,
         {QStringLiteral("Device"), QStringLiteral("Mode & Status"), QStringLiteral("Time Base"),
          QStringLiteral("Integration Counter"), QStringLiteral("Recording"), QStringLiteral("Analysis")});
    loadRecording(txtFilePath, CommonDialog2FileName, txtInterval, QStringLiteral("120"),
                  [](int32_t, int k) { return t101::SampleAxisLabel(k); });
    panels::FillTriggerDelayList(*CboIntTime[5]);
    // A text that cannot be converted keeps the scale that was there before. With the box's
    // initial text, 15000, ScaleMax becomes 15000. Both ends of the scale must be set before the
    // value labels are worked out from them.
    W.ScaleMax = forms::CLng(forms::Val(txtScale->text())).value_or(W.ScaleMax);
    W.ScaleMin = 0;
    panels::FillValueLabels(P.ValueLabels, 0, W.ScaleMax);

    for (int i = 1; i < plot::kTraceLength; ++i) W.PlotTrace[i] = 1;
    plot::SavePlotBackground(*Picture1);
    panels::Paint(ShpAttach, panels::ColorFail());
    Messages();
    // This marks the first diode entry without sending anything, because selectDiode runs no
    // handler and leaves ModeIndex alone. ModeIndex is still 0 from above, so the marked row is
    // not yet the selected mode.
    selectDiode(0);
    Messages();
    drawChartGrid();
    Messages();

    showLoadedFrames(frmMode, frmTimeBase);

    // The external time base has no mode bytes of its own: its entries would send the loop-back
    // byte or 0x00 while four bytes are read as external data.
    OptTimeBase[1]->setEnabled(false);
    {
        // Without the blocker, checking the option would run OptTimeBase_Click(0), which with
        // WriteThrough on changes ModeIndex and writes a mode to the chip in the middle of the
        // load.
        const QSignalBlocker quiet(&OptTimeBase);
        OptTimeBase[0]->setChecked(true);
    }
}

void frmTSR63101::Form_Unload(bool&) {
    txthDriver->clear();
    Messages();
    lnk::LinkState& L = lnk::Link();
    // Only a handle above zero is released, so closing the window without an open driver skips the
    // call. UsbOpened is cleared along with the release so that the shared state no longer reports
    // an open link.
    if (L.DriverHandle > 0) {
        usbkit::WDU_VB_Uninit(L.DriverHandle);
        Messages(2);
        L.UsbOpened = false;
    }
}

void frmTSR63101::CommandButton1_Click() {
    Command4_Click();
}

void frmTSR63101::frmAbout_Click() {
    panels::ShowAboutBox();
}

void frmTSR63101::Tmr_Integration_Timer() {
    // One tick adds the timer's own period of 25, so the 1000 ms that cbReset_Click waits for come
    // to 40 ticks. The count follows delivered ticks and not the clock: ticks held up by a busy
    // program make the wait longer.
    panels::PanelState().ElapsedMs += 25;
}

void frmTSR63101::TmrSample_Timer() {
    cmdSample_Click();
}

// --- Mode write and its lists ---------------------------------------------------------------------

void frmTSR63101::selectMode(int position) {
    // This moves the highlight and nothing else. A caller that wants the chip to follow must also
    // set ModeIndex and then call cmdSetMode_Click, as the callers below do.
    const QSignalBlocker quiet(Lst63101_Mode);
    Lst63101_Mode->setCurrentRow(position);
}

void frmTSR63101::selectDiode(int row) {
    // A negative row means there is no diode entry to mark, and the list then keeps the row it
    // had. OptMode_Click relies on that row when data collection is chosen again.
    if (row < 0) return;
    const QSignalBlocker quiet(LstMode2);
    LstMode2->setCurrentRow(row);
}

// Sends the byte that ModeTable holds for ModeIndex and brings the timing flag, the second
// reading's visibility and the read count into line with it. The mode is taken from ModeIndex, not
// from the highlighted row, so ModeIndex must be set before the call.
void frmTSR63101::cmdSetMode_Click() {
    panels::PanelStateRec& P = panels::PanelState();
    lnk::SharedState& S = lnk::Shared();
    // An index beyond the table is drawn to its nearest end, for instance -1 to 0. Only the local
    // copy is corrected; ModeIndex itself keeps its value.
    const int index = std::clamp<int>(ModeIndex, 0, t101::kModeTableSize - 1);
    // Each mode write replaces the sample interval with the mode's own, so an interval typed by
    // the user lasts only until the next mode write.
    txtInterval->setText(t101::IntervalTextFor(index));
    // WrapOpen and WrapClose bracket the transfer and have to stay paired. An early return added
    // between them would skip the closing call.
    panels::WrapOpen();
    const uint8_t mode = ModeTable[index];
    txtModeByte->setText(lnk::Hex2(mode));
    const bool external = t101::ExternalTiming(index);
    P.InternalTiming = !external;
    Label17->setVisible(external);
    txtReading2->setVisible(external);
    S.ReadCount = t101::ReadCountFor(index);
    const uint32_t outcome =
        lnk::Send(lnk::TransferKind::Quick, S.I2cPipe, t101::ModeWriteRequest(S.I2cWriteAddr, mode));
    // A write that did not reach the chip must not be reported as set.
    if (outcome == 0) {
        // If the write fails, the label keeps its earlier text and colour: the red initial one, or
        // the last byte that was written successfully. txtModeByte has already changed by then, so
        // it shows the byte requested, not necessarily the one set.
        lblRegSet->setText(QStringLiteral("Control Register set to ") + txtModeByte->text() +
                           QStringLiteral(" Hex"));
        QPalette pal = lblRegSet->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        lblRegSet->setPalette(pal);
    }
    panels::WrapClose();
}

void frmTSR63101::Lst63101_Mode_MouseUp() {
    panels::PanelStateRec& P = panels::PanelState();
    const int row = Lst63101_Mode->currentRow();
    if (row < 0) return;
    ModeIndex = static_cast<int16_t>(row);
    // The diode list is brought along so that both lists show the same mode. For a position
    // without a diode entry it keeps its old row.
    selectDiode(t101::DiodeRow(ModeIndex));
    cmdSetMode_Click();
    // Setting the time base option below can run OptTimeBase_Click, which would map ModeIndex
    // again and send a second mode write. With WriteThrough off it skips that part, and the flag
    // goes back on directly afterwards.
    P.WriteThrough = false;
    // The loop-back entry stays on the internal time base: the external one is not offered.
    if (ModeIndex >= t101::kDiode1 && ModeIndex <= t101::kDifference) OptTimeBase.setValue(0, true);
    P.WriteThrough = true;
}

void frmTSR63101::restartIfRunning(bool wasRunning) {
    // Callers clear CollectRunning first and pass in what it was. Only positions 2 to 7 start the
    // collection again; at any other position the stop made by the caller stands.
    if (wasRunning && ModeIndex >= 2 && ModeIndex <= 7) {
        // The saved background goes back first, so the new collection does not draw over the old
        // trace.
        plot::RestorePlotBackground(*Picture1);
        cmdCollectData_Click();
    }
}

void frmTSR63101::LstMode2_MouseUp() {
    lnk::SharedState& S = lnk::Shared();
    // The flag has to be read before the next line clears it, otherwise restartIfRunning could not
    // tell that a collection was going on.
    const bool wasRunning = S.CollectRunning;
    S.CollectRunning = false;
    Messages();
    // The diode entries begin at position 2 of the mode list: row 0 becomes position 2 and row 3
    // becomes 5. With no current row, -1 is raised to 0 and the first diode is taken.
    const int position = std::max(0, LstMode2->currentRow()) + 2;
    selectMode(position);
    Messages(2);
    // ModeIndex is set after the yield, directly before the write. Handlers that ran during the
    // yield may have changed it, and the write must carry the position chosen here.
    ModeIndex = static_cast<int16_t>(position);
    cmdSetMode_Click();
    Messages();
    restartIfRunning(wasRunning);
}

void frmTSR63101::OptMode_Click(int Index) {
    panels::ToggleAdapterLeds();
    switch (Index) {
        case 0: {
            LstMode2->setVisible(true);
            // The same mapping as in LstMode2_MouseUp: the row last marked, plus 2. The list keeps
            // its row while hidden, so coming back from power down selects the same diode again.
            const int position = std::max(0, LstMode2->currentRow()) + 2;
            selectMode(position);
            Messages();
            ModeIndex = static_cast<int16_t>(position);
            cmdSetMode_Click();
            break;
        }
        case 1:
            LstMode2->setVisible(false);
            selectMode(t101::kPowerDown);
            Messages();
            ModeIndex = t101::kPowerDown;
            cmdSetMode_Click();
            break;
        case 2:
            loopBackTest();
            break;
        default:
            break;
    }
}

void frmTSR63101::loopBackTest() {
    lnk::SharedState& S = lnk::Shared();
    // An Exit pressed meanwhile waits for the test, which stops at its next step.
    panels::LoopScope scope;
    // A depth is kept instead of a flag because the yields inside the test can let a second one
    // start. The rollback restores the earlier value on leaving, so an inner test that ends does
    // not mark the outer one as finished.
    const QScopedValueRollback<int> running(loopBackDepth_, loopBackDepth_ + 1);
    // A running loop holds the link: the test borrows it and leaves it held.
    const bool ownLink = !S.KeepConnected;
    if (ownLink) {
        panels::ConsoleConnect();
        Messages();
    }
    // The link stays held across the mode write, the triggers and the reads. It is given up at the
    // end only if this test opened it, so a loop that was already running does not lose its
    // connection.
    S.KeepConnected = true;
    // The verdict is read from this box. Emptying it first keeps a result left by an earlier
    // reading from passing the test, and a test cut short before its first reading fails.
    txtADHex->clear();
    LstMode2->setVisible(false);
    selectMode(t101::kLoopBack);
    Messages();
    // The test does not return to the mode that was set before it: ModeIndex stays at the
    // loop-back entry until another mode is chosen.
    ModeIndex = t101::kLoopBack;
    if (!panels::ExitPending()) cmdSetMode_Click();
    // The verdict starts out as good and is overturned below if the reading does not match.
    forms::PaintVerdict(LblCommTest, true);
    // Each round triggers, waits 100 ms and reads. The result is judged once, after the last
    // round, and Exit is checked before the trigger and again before the read so that no further
    // transfer starts once it is pending.
    for (int i = 0; i < 2 && !panels::ExitPending(); ++i) {
        Trig_TSR6310X();
        platform::Sleep(100);
        if (panels::ExitPending()) break;
        Record_Triggered_Light_Count();
    }
    // Only the last two characters count, and their case matters: 00A5 passes, while A500, 00a5
    // and an empty box fail.
    if (!txtADHex->text().endsWith(QStringLiteral("A5"))) forms::PaintVerdict(LblCommTest, false);
    LblCommTest->setVisible(true);
    if (ownLink) {
        S.KeepConnected = false;
        panels::ConsoleDisconnect();
        Messages();
    }
    OptMode.setValue(2, false);
    Messages();
}

void frmTSR63101::OptTimeBase_Click(int Index) {
    panels::PanelStateRec& P = panels::PanelState();
    lnk::SharedState& S = lnk::Shared();
    const bool wasRunning = S.CollectRunning;
    S.CollectRunning = false;
    Messages();
    // The mode is written only for the internal time base and only with WriteThrough on. In the
    // other cases the handler still stops a running collection and, where the mode allows, starts
    // it again.
    if (P.WriteThrough && Index == 0) {
        // The current mode is first translated to its internal-timing position. Both lists then
        // follow the new ModeIndex before it is written.
        ModeIndex = static_cast<int16_t>(t101::InternalPosition(ModeIndex));
        selectMode(ModeIndex);
        selectDiode(t101::DiodeRow(ModeIndex));
        cmdSetMode_Click();
    }
    restartIfRunning(wasRunning);
}

void frmTSR63101::cbReset_Click() {
    panels::PanelStateRec& P = panels::PanelState();
    // An Exit pressed during a wait ends it and lets the program end without another write.
    panels::LoopScope scope;
    cbReset->setText(QStringLiteral("Resetting ADC"));
    selectMode(t101::kReset);
    ModeIndex = t101::kReset;
    cmdSetMode_Click();
    // The wait gives the chip a second in the reset mode before the first diode's mode is written.
    // When the wait is cut short the method leaves at once, and the button keeps the text
    // Resetting ADC.
    if (!panels::WaitTimedTicks(*Tmr_Integration, P.ElapsedMs, 1000)) return;
    selectMode(t101::kDiode1);
    ModeIndex = t101::kDiode1;
    Messages();
    // The yield above may have delivered an Exit, so it is checked once more before the second
    // write.
    if (panels::ExitPending()) return;
    cmdSetMode_Click();
    if (!panels::WaitTimedTicks(*Tmr_Integration, P.ElapsedMs, 1000)) return;
    cbReset->setText(QStringLiteral("Reset"));
}

// --- Option pages ---------------------------------------------------------------------------------

void frmTSR63101::lst_MainOptions_MouseUp() {
    switch (lst_MainOptions->currentRow()) {
        case 0:
            FrmDevice->setVisible(true);
            frmMode->setVisible(false);
            frmTimeBase->setVisible(false);
            break;
        case 1:
            FrmDevice->setVisible(false);
            frmMode->setVisible(true);
            frmTimeBase->setVisible(false);
            break;
        case 2:
            FrmDevice->setVisible(false);
            frmMode->setVisible(false);
            frmTimeBase->setVisible(true);
            break;
        // Integration Counter, Recording and Analysis, rows 3 to 5, have no page of their own
        // here. Choosing one leaves the visible frame as it is, as does a release with no current
        // row.
        default:
            break;
    }
}
