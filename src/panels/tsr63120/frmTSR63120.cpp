// Construction, layout, views and start-up of the TSR63120 window.
#include "panels/tsr63120/frmTSR63120.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/events.h"
#include "panels/common/indicators.h"
#include "panels/common/option_widgets.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/window_handlers.h"
#include "panels/tsr63120/tsr63120_protocol.h"
#include "platform/forms/convert.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/widgets.h"
#include "plot/modwaveform_als.h"

using forms::MakeButton;
using forms::MakeEdit;
using forms::MakeGroup;
using forms::MakeLabel;
using forms::MakeShape;
using namespace panels;
using namespace panels::t120;

namespace {

// The two frames the views shorten, in pixels (their heights are given in twips, 15 a pixel).
constexpr int kCommandFrameCompact = 1155 / 15;
// 2235 / 15 is 149 pixels against 77 for the compact frame, so the full view adds 72 pixels below
// the range choice.
constexpr int kCommandFrameFull = 2235 / 15;
// 975 / 15 is 65 pixels, which leaves room for the internal timing row at the top of the frame.
constexpr int kTimeFrameCompact = 975 / 15;
// 1695 / 15 is 113 pixels, enough to bring the external timing label and its row back into sight.
constexpr int kTimeFrameFull = 1695 / 15;

// The box is made without a parent. As usual in Qt, it gets one when it is added to a layout that
// is installed on a widget, and that widget then owns it.
forms::CheckBox* makeCheck(const QString& name, const QString& caption) {
    auto* c = new forms::CheckBox(caption);
    c->setObjectName(name);
    return c;
}

}  // namespace

frmTSR63120::frmTSR63120() {
    setWindowTitle(QStringLiteral("TSR63120  Ambient Light Sensor Evaluation Software"));
    // "Manual Re-Scale" leaves the collection stopped.
    setChartRules({.scaleOffset = 1, .manualRestarts = false, .autoScaleBelow = 70000});
    // The four steps from here depend on their order. buildLayout places what buildControls made
    // and adds the remaining option buttons. wireHandlers comes after it, so the selections the
    // layout makes reach no handler. declareViews comes last because it refers to OptITime buttons
    // that exist only once the layout is built.
    buildControls();
    forms::SetScrollingContent(this, buildLayout());
    wireHandlers();
    declareViews();
}

// Makes this window's own controls and gives them their names and first texts, without placing
// them. Label13, FrmDevice, LblCommTest, Label18 and txtFilePath are used here but not made here,
// so they must exist before this runs. Several first texts are replaced later by Form_Load.
void frmTSR63120::buildControls() {
    Label13->setText(QStringLiteral("USB Comm"));
    FrmDevice->setTitle(QStringLiteral("Device Address Selection"));

    // Device registers.
    Frame2 = MakeGroup(QStringLiteral("Frame2"), QStringLiteral("Device Registers"));
    // Form_Load changes this "80" to "00" before the first register write of the start-up.
    txtRegHex.add(0, MakeEdit(QStringLiteral("txtRegHex_0"), QStringLiteral("80"), 34));
    // The indexes have gaps because they carry meaning: 0 is the command register read back, 4 and
    // 5 are the ADC low and high bytes, 6 and 7 the time-base low and high bytes.
    for (int r : {0, 4, 5, 6, 7}) txtRegRd.add(r, MakeEdit(IndexedName("txtRegRd", r), QString(), 34));
    // Lamp 0 belongs to the command write and lamp 12 to the sync. For the read boxes the lamp is
    // the box index plus 4: box 0 has lamp 4, box 4 has lamp 8 and box 7 has lamp 11.
    for (int i : {0, 4, 8, 9, 10, 11, 12}) ShpInd.add(i, MakeShape(IndexedName("ShpInd", i)));
    cmdSetCommand =
        MakeButton(QStringLiteral("cmdSetCommand"), QStringLiteral("Write Command Register b000"));
    cmdSetControl = MakeButton(QStringLiteral("cmdSetControl"), QStringLiteral("Read Command Register b000"));
    cmdReadTB = MakeButton(QStringLiteral("cmdReadTB"), QStringLiteral("Read T.B. Counter"));
    cmdRead_ADC = MakeButton(QStringLiteral("cmdRead_ADC"), QStringLiteral("Read ADC "));
    cmdSync = MakeButton(QStringLiteral("cmdSync"), QStringLiteral("Send Sync"));
    cmdSetIntHigh = MakeButton(QStringLiteral("cmdSetIntHigh"), QStringLiteral("Write High Int Limit b010"));
    cmdSetIntLow = MakeButton(QStringLiteral("cmdSetIntLow"), QStringLiteral("Write Low Int Limit b011"));
    cmdRead_All = MakeButton(QStringLiteral("cmdRead_All"), QStringLiteral("Read Regs b000-011"));
    cmdClearInt = MakeButton(QStringLiteral("cmdClearInt"), QStringLiteral("Clear Int"));
    cmdSpeedRead = MakeButton(QStringLiteral("cmdSpeedRead"), QStringLiteral("Speed Read"));

    // The command register's options.
    frmadccontrol = MakeGroup(QStringLiteral("frmadccontrol"), QStringLiteral("Command Reg: "));
    // The range frame's title and choices depend on the resistor, so they are built here for
    // kReferenceOhms, the same value Form_Load puts into RextOhms.
    frGain = MakeGroup(QStringLiteral("frGain"), RangeField(kReferenceOhms).frame);
    // A layout constructed with the frame as its argument is installed on that frame at once.
    // buildLayout relies on this when it calls layout() on these four frames to tighten their
    // margins.
    AddFieldOptions(OptGain, RangeField(kReferenceOhms), frGain, new QHBoxLayout(frGain));
    frPwr = MakeGroup(QStringLiteral("frPwr"), QStringLiteral("Power"));
    AddFieldOptions(OptPwr, PowerField(), frPwr, new QVBoxLayout(frPwr));
    frMeasQty = MakeGroup(QStringLiteral("frMeasQty"), QStringLiteral("Conversion"));
    AddFieldOptions(OptMeasQty, QuantityField(), frMeasQty, new QVBoxLayout(frMeasQty));
    frmMeasure = MakeGroup(QStringLiteral("frmMeasure"), QStringLiteral("Light"));
    AddFieldOptions(OptMeasure, MeasureField(), frmMeasure, new QVBoxLayout(frmMeasure));
    // Just the frame is made here. Its option buttons wait for buildLayout, because they are split
    // between two rows instead of one common layout.
    frItime = MakeGroup(QStringLiteral("frItime"), TimingField().frame);
    lblExternalTiming =
        MakeLabel(QStringLiteral("lblExternalTiming"), QStringLiteral("External Timing -- Data Output"));

    // Calculations and the resistor.
    Frame7 = MakeGroup(QStringLiteral("Frame7"), QStringLiteral("Integration Time Calculations "));
    txtFOSC_Freq = MakeEdit(QStringLiteral("txtFOSC_Freq"), QStringLiteral("655"), 70);
    txtFoscPeriod = MakeEdit(QStringLiteral("txtFoscPeriod"), QString(), 70);
    txtClockCounts2 = MakeEdit(QStringLiteral("txtClockCounts2"), QString(), 70);
    // The text holds a thousands separator, 2^16 written as "65,536", so code that reads this box
    // has to accept the comma.
    txt2N = MakeEdit(QStringLiteral("txt2N"), QStringLiteral("65,536"), 70);
    txtCalcITIme = MakeEdit(QStringLiteral("txtCalcITIme"), QString(), 70);
    txtFSR = MakeEdit(QStringLiteral("txtFSR"), QString(), 70);
    Frame5 = MakeGroup(QStringLiteral("Frame5"), QStringLiteral("Lux Calculation"));
    txtFSR2 = MakeEdit(QStringLiteral("txtFSR2"), QString(), 70);
    txtLFactor = MakeEdit(QStringLiteral("txtLFactor"), QString(), 140);
    Frame6 = MakeGroup(QStringLiteral("Frame6"), QStringLiteral("REXT"));
    txtREXT = MakeEdit(QStringLiteral("txtREXT"), QStringLiteral("500000"), 70);
    txtRREF = MakeEdit(QStringLiteral("txtRREF"), QStringLiteral("500000"), 70);

    // Mode, timing and graph.
    LblCommTest->setAutoFillBackground(true);
    LblCommTest->setAlignment(Qt::AlignCenter);
    // The width is fixed so that a change of the verdict's text does not move the controls beside
    // it.
    LblCommTest->setFixedWidth(60);
    ChkExternalTime.add(2, makeCheck(QStringLiteral("ChkExternalTime_2"), QStringLiteral("External Time")));
    ChkOneShot = makeCheck(QStringLiteral("ChkOneShot"), QStringLiteral("Xmit One Shot Cmd"));
    txtOneShotDelay = MakeEdit(QStringLiteral("txtOneShotDelay"), QStringLiteral("5"), 40);
    const QStringList syncs{QStringLiteral("1st Sync"), QStringLiteral("2nd Sync")};
    // Check box and delay box share the index: ChkSync 0 goes with txtDelaySync 0, and 1 with 1.
    // Both delays start at "5".
    for (int i = 0; i < 2; ++i) {
        ChkSync.add(i, makeCheck(IndexedName("ChkSync", i), syncs[i]));
        txtDelaySync.add(i, MakeEdit(IndexedName("txtDelaySync", i), QStringLiteral("5"), 40));
    }
    auto* cbo = new QComboBox;
    cbo->setObjectName(QStringLiteral("CboIntTime_5"));
    // The list is stored under index 5, the sole entry this file adds to CboIntTime. It stays
    // empty until Form_Load fills it.
    CboIntTime.add(5, cbo);
    frmGraphSelect = MakeGroup(QStringLiteral("frmGraphSelect"), QStringLiteral("Graph Option Select"));

    // Readings.
    Frame3 = MakeGroup(QStringLiteral("Frame3"), QStringLiteral("Triggered Reading"));
    // Five boxes, one for each reply byte; buildLayout puts them in one row with the same bounds,
    // so the two loops have to be changed together.
    for (int i = 0; i < 5; ++i)
        txtSampleByte.add(i, MakeEdit(IndexedName("txtSampleByte", i), QString(), 30));
    txtICycHex = MakeEdit(QStringLiteral("txtICycHex"), QString(), 50);
    txtICYCDec = MakeEdit(QStringLiteral("txtICYCDec"), QString(), 60);
    txtADC_Reading = MakeEdit(QStringLiteral("txtADC_Reading"), QString(), 70);
    Label28 = MakeLabel(QStringLiteral("Label28"), QStringLiteral("Calc Lux"));
    txtCaclulated_Lux = MakeEdit(QStringLiteral("txtCaclulated_Lux"), QString(), 80);
    Label16 = MakeLabel(QStringLiteral("Label16"), QStringLiteral("Time Base"));
    txtTimeBaseReading = MakeEdit(QStringLiteral("txtTimeBaseReading"), QString(), 70);
    Label11 = MakeLabel(QStringLiteral("Label11"), QStringLiteral("Captured Readings"));
    lblLoop_Count = MakeLabel(QStringLiteral("lblLoop_Count"), QString());
    // The width is fixed for the longest texts expected, from "-10" to " 1000", so the running
    // count does not shift its neighbours in the grid.
    forms::FixWidthFor(lblLoop_Count, {QStringLiteral("-10"), QStringLiteral(" 1000")});
    // A label whose height may change asks for a new layout of the whole window on every text.
    lblLoop_Count->setFixedHeight(lblLoop_Count->sizeHint().height());
    // A minimum width keeps the column from following the length of each status message.
    Label18->setMinimumWidth(380);
    // A status line whose height follows its text would move what lies below it.
    Label18->setFixedHeight(Label18->fontMetrics().height() + 4);
    cmdSample = MakeButton(QStringLiteral("cmdSample"),
                           QStringLiteral("Trigger / Read Light Sensor with Selected Delay Time"));

    // Chart.
    txtScale = MakeEdit(QStringLiteral("txtScale"), QStringLiteral("25000"), 70);
    txtScale2 = MakeEdit(QStringLiteral("txtScale2"), QString(), 70);
    txtScaleMin2 = MakeEdit(QStringLiteral("txtScaleMin2"), QString(), 50);
    txtInterval = MakeEdit(QStringLiteral("txtInterval"), QStringLiteral("25"), 60);
    cmdStopData =
        MakeButton(QStringLiteral("cmdStopData"), QStringLiteral("Stop Real Time Data Acquisition"));
    Label6 = MakeLabel(QStringLiteral("Label6"), QStringLiteral("Trigger to Trigger Time"));
    Label14 = MakeLabel(QStringLiteral("Label14"), QStringLiteral("Trig to Record Time"));

    // Recording.
    frmDataRecord = MakeGroup(QStringLiteral("frmDataRecord"), QStringLiteral("Save Measurements to File"));
    txtFilePath->setMinimumWidth(300);
    chkAppend = makeCheck(QStringLiteral("chkAppend"), QStringLiteral("Append"));
    // The button is held in an array with the single index 0, and wireHandlers passes the same 0
    // to cmdStartRec_Click.
    cmdStartRec.add(0, MakeButton(QStringLiteral("cmdStartRec_0"), QStringLiteral("Write to Disk")));

    makeLoopTimers(TmrSample, TimerIPol, Tmr_Integration, cmdAbort);
}

// Builds the window as four columns side by side and returns the content widget, which the
// constructor puts into a scrolling area. It also creates the option buttons for timing, resistor,
// communication test and graph choice, hides the controls that start out hidden and makes the
// first selections.
QWidget* frmTSR63120::buildLayout() {
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);

    // Left: registers, device, the command register's options.
    auto* left = new QVBoxLayout;
    {
        // Each row holds a caption, then a value box and its lamp. The two-byte rows repeat box
        // and lamp in columns 3 and 4, low byte first.
        auto* g = new QGridLayout(Frame2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("b000 Wr")), 0, 0);
        g->addWidget(txtRegHex[0], 0, 1);
        g->addWidget(ShpInd[0], 0, 2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("b000 Rd")), 1, 0);
        g->addWidget(txtRegRd[0], 1, 1);
        g->addWidget(ShpInd[4], 1, 2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("ADC L/H")), 2, 0);
        g->addWidget(txtRegRd[4], 2, 1);
        g->addWidget(ShpInd[8], 2, 2);
        g->addWidget(txtRegRd[5], 2, 3);
        g->addWidget(ShpInd[9], 2, 4);
        g->addWidget(MakeLabel(QString(), QStringLiteral("T.B. L/H")), 3, 0);
        g->addWidget(txtRegRd[6], 3, 1);
        g->addWidget(ShpInd[10], 3, 2);
        g->addWidget(txtRegRd[7], 3, 3);
        g->addWidget(ShpInd[11], 3, 4);
        // The sync has a lamp but no value box, so column 1 stays empty and the lamp remains in
        // line with those above it.
        g->addWidget(MakeLabel(QString(), QStringLiteral("Sync &h80")), 4, 0);
        g->addWidget(ShpInd[12], 4, 2);
        auto* b = new QGridLayout;
        b->addWidget(cmdSetCommand, 0, 0);
        b->addWidget(cmdSetControl, 0, 1);
        b->addWidget(cmdRead_ADC, 1, 0);
        b->addWidget(cmdReadTB, 1, 1);
        b->addWidget(cmdSync, 2, 0);
        b->addWidget(cmdClearInt, 2, 1);
        b->addWidget(cmdSpeedRead, 3, 0);
        b->addWidget(cmdRead_All, 3, 1);
        b->addWidget(cmdSetIntHigh, 4, 0);
        b->addWidget(cmdSetIntLow, 4, 1);
        // The buttons have a grid of their own that spans six columns, so their widths do not
        // stretch the narrow value and lamp columns above.
        g->addLayout(b, 5, 0, 1, 6);
    }
    left->addWidget(Frame2);
    left->addWidget(FrmDevice);
    {
        // The range choice on top: it alone stays above the compact view's cut.
        // Tight margins: the full view's frame height holds all four choices.
        for (QGroupBox* g : {frGain, frPwr, frMeasQty, frmMeasure}) {
            g->layout()->setContentsMargins(6, 0, 6, 2);
            g->layout()->setSpacing(0);
        }
        auto* v = new QVBoxLayout(frmadccontrol);
        v->setContentsMargins(6, 0, 6, 2);
        v->setSpacing(2);
        v->addWidget(frGain);
        auto* row = new QHBoxLayout;
        row->addWidget(frPwr);
        row->addWidget(frMeasQty);
        row->addWidget(frmMeasure);
        v->addLayout(row);
        // The stretch takes the spare height at the bottom. The rows therefore stay at the top,
        // and a shorter frame cuts off the lower choices instead of squeezing all of them.
        v->addStretch();
    }
    left->addWidget(frmadccontrol);
    {
        auto* v = new QVBoxLayout(frItime);
        v->setContentsMargins(6, 0, 6, 2);
        auto* internal = new QHBoxLayout;
        auto* external = new QHBoxLayout;
        for (const FieldOption& o : TimingField().options) {
            auto* b = new forms::OptionButton(o.caption, frItime);
            // The button is named and stored under the option's own index, not its position in the
            // list, so declareViews and the click handler can address it by that index.
            b->setObjectName(IndexedName("OptITime", o.index));
            OptITime.add(o.index, b);
            (o.index < 4 ? internal : external)->addWidget(b);
        }
        internal->addStretch();
        external->addStretch();
        v->addLayout(internal);
        v->addWidget(lblExternalTiming);
        v->addLayout(external);
        // As in the command frame, the stretch holds the rows at the top, so shortening the frame
        // removes the external row first.
        v->addStretch();
    }
    left->addWidget(frItime);
    left->addStretch();
    columns->addLayout(left);

    // Middle: resistor and calculations, mode, timing, graph choice.
    auto* mid = new QVBoxLayout;
    {
        auto* g = new QGridLayout(Frame6);
        const QStringList captions{QStringLiteral("500k "), QStringLiteral("250k "), QStringLiteral("100k ")};
        auto* opts = new QHBoxLayout;
        // The position is also the index that OptREXT_Click receives: 0 for 500k, 1 for 250k and 2
        // for 100k.
        for (int i = 0; i < 3; ++i) {
            auto* b = new forms::OptionButton(captions[i], Frame6);
            b->setObjectName(IndexedName("OptREXT", i));
            OptREXT.add(i, b);
            opts->addWidget(b);
        }
        g->addLayout(opts, 0, 0, 1, 4);
        g->addWidget(MakeLabel(QString(), QStringLiteral("REXT")), 1, 0);
        g->addWidget(txtREXT, 1, 1);
        g->addWidget(MakeLabel(QString(), QStringLiteral("RREF")), 1, 2);
        g->addWidget(txtRREF, 1, 3);
    }
    mid->addWidget(Frame6);
    {
        auto* g = new QGridLayout(Frame7);
        const std::pair<const char*, forms::TextBox*> rows[] = {{"FOSC kHz", txtFOSC_Freq},
                                                                {"Period mSec", txtFoscPeriod},
                                                                {"2^N", txt2N},
                                                                {"Clock Counts", txtClockCounts2},
                                                                {"Integration mSec", txtCalcITIme},
                                                                {"Full Scale Lux", txtFSR}};
        int r = 0;
        for (const auto& [caption, box] : rows) {
            // The pairs fill two per row: r / 2 is the row and (r % 2) * 2 the caption's column,
            // with the box one further right. Clock Counts has r = 3, so it lands in row 1 with
            // its caption in column 2 and its box in column 3.
            g->addWidget(MakeLabel(QString(), QString::fromLatin1(caption)), r / 2, (r % 2) * 2);
            g->addWidget(box, r / 2, (r % 2) * 2 + 1);
            ++r;
        }
    }
    mid->addWidget(Frame7);
    {
        auto* g = new QGridLayout(Frame5);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Full Scale")), 0, 0);
        g->addWidget(txtFSR2, 0, 1);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Lux / Count")), 0, 2);
        g->addWidget(txtLFactor, 0, 3);
    }
    mid->addWidget(Frame5);
    {
        auto* h = new QHBoxLayout(frmMode);
        auto* b = new forms::OptionButton(QStringLiteral("Test Comm"), frmMode);
        b->setObjectName(QStringLiteral("OptMode_2"));
        // This button is added under index 2, so OptMode_Click receives 2 for the communication
        // test.
        OptMode.add(2, b);
        h->addWidget(b);
        h->addWidget(LblCommTest);
        h->addStretch();
        // The test's verdict appears in room kept for it.
        KeepRoomWhenHidden({LblCommTest});
    }
    mid->addWidget(frmMode);
    {
        auto* g = new QGridLayout(frmTimeBase);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Trigger to Read Delay mSec")), 0, 0);
        // The combo box goes into the grid while still empty; its items come from
        // FillTriggerDelayList during the load.
        g->addWidget(CboIntTime[5], 0, 1);
        g->addWidget(ChkExternalTime[2], 0, 2);
        g->addWidget(ChkOneShot, 1, 0);
        g->addWidget(txtOneShotDelay, 1, 1);
        g->addWidget(ChkSync[0], 2, 0);
        g->addWidget(txtDelaySync[0], 2, 1);
        g->addWidget(ChkSync[1], 3, 0);
        g->addWidget(txtDelaySync[1], 3, 1);
        // The one-shot and sync controls come and go with the timing choice: their room stays.
        KeepRoomWhenHidden(
            {ChkOneShot, txtOneShotDelay, ChkSync[0], ChkSync[1], txtDelaySync[0], txtDelaySync[1]});
    }
    mid->addWidget(frmTimeBase);
    {
        auto* v = new QVBoxLayout(frmGraphSelect);
        const QStringList captions{QStringLiteral("ADC Reading"), QStringLiteral("Calculated Lux"),
                                   QStringLiteral("Time Base Counter")};
        // Index 0 is the ADC reading, 1 the calculated lux and 2 the time-base counter. Form_Load
        // enables the same three, so a further choice has to be added in both loops.
        for (int i = 0; i < 3; ++i) {
            auto* b = new forms::OptionButton(captions[i], frmGraphSelect);
            b->setObjectName(IndexedName("OptGraph", i));
            OptGraph.add(i, b);
            v->addWidget(b);
        }
        // The first choice is given room for the longest of three captions, so changing its text
        // to one of the others does not widen the frame.
        forms::FixWidthFor(OptGraph[0], {QStringLiteral("ADC Reading"), QStringLiteral("ADC-Visible Light"),
                                         QStringLiteral("ADC-IR")});
    }
    mid->addWidget(frmGraphSelect);
    mid->addStretch();
    columns->addLayout(mid);

    // Third column: the triggered reading, the sampling loop and the collection's readings.
    auto* third = new QVBoxLayout;
    {
        auto* g = new QGridLayout(Frame3);
        auto* bytes = new QHBoxLayout;
        for (int i = 0; i < 5; ++i) bytes->addWidget(txtSampleByte[i]);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Reply")), 0, 0);
        g->addLayout(bytes, 0, 1, 1, 2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("  ADC Reading ")), 1, 0);
        g->addWidget(txtADHex, 1, 1);
        g->addWidget(txtADDec, 1, 2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("T.B. Counter")), 2, 0);
        g->addWidget(txtICycHex, 2, 1);
        g->addWidget(txtICYCDec, 2, 2);
    }
    third->addWidget(Frame3);
    {
        auto* g = new QGridLayout;
        g->addWidget(MakeLabel(QString(), QStringLiteral("ADC Count")), 0, 0);
        g->addWidget(txtADC_Reading, 0, 1);
        g->addWidget(Label28, 1, 0);
        g->addWidget(txtCaclulated_Lux, 1, 1);
        g->addWidget(Label16, 2, 0);
        g->addWidget(txtTimeBaseReading, 2, 1);
        g->addWidget(Label11, 3, 0);
        g->addWidget(lblLoop_Count, 3, 1);
        // These values come and go with the graph and timing choices and the views; their cells
        // keep their size, so the readings beside them stay in place.
        KeepRoomWhenHidden({Label28, txtCaclulated_Lux, Label16, txtTimeBaseReading});
        third->addLayout(g);
    }
    third->addWidget(cmdSample);
    {
        auto* run = makeRunRow();
        run->addStretch();
        // The room is kept for controls of two rows: Command4 is placed in the status row further
        // down, the others belong to the run row or stand just above it.
        KeepRoomWhenHidden({cmdEndSampling, shpSample, cmdSample, Command4});
        third->addLayout(run);
    }
    third->addWidget(Label18);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(ShpAttach);
        row->addWidget(Label13);
        row->addWidget(ShpHandleStatus);
        row->addStretch();
        row->addWidget(Command4);
        third->addLayout(row);
    }
    third->addStretch();
    columns->addLayout(third);

    // Right: the chart, its controls and the recording.
    auto* right = new QVBoxLayout;
    {
        // The grid returned here is not yet part of the column; it is added with addLayout once
        // its rows are filled. Rows 0 to 2 take the scale and interval controls, and the two
        // helpers are given rows 3 and 4.
        auto* g = startChartColumn(right);
        g->addWidget(txtScale2, 0, 2);
        g->addWidget(txtScaleMin2, 0, 3);
        g->addWidget(cmdScale, 1, 0, 1, 2);
        g->addWidget(cmdAutoScale, 1, 2, 1, 2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Sample Interval")), 2, 0);
        g->addWidget(txtInterval, 2, 1);
        addTimingRow(g, 3);
        addCollectButtons(g, 4);
        // The stop button, the two time captions and their boxes start hidden. Keeping their room
        // means the chart column does not jump when a collection shows them.
        KeepRoomWhenHidden({cmdStopData, Label6, Label14, txtTime1, txtTime3});
        right->addLayout(g);
    }
    layRecording(frmDataRecord, cmdStartRec[0]);
    right->addWidget(frmDataRecord);
    right->addStretch();
    columns->addLayout(right);

    // The layout's hidden controls.
    for (QWidget* w : std::initializer_list<QWidget*>{
             cmdSetIntHigh, cmdSetIntLow, cmdRead_All, cmdEndSampling, cmdAbort, shpSample, cmdStopData,
             Label6, Label14, txtTime1, txtTime3, ChkSync[0], ChkSync[1], txtDelaySync[0], txtDelaySync[1],
             txtTimeBaseReading, Label16})
        w->setVisible(false);
    // The layout's selections: the command register 04 the load writes, 500k, "ADC Reading".
    OptPwr.setValue(0, true);
    // No handler is connected yet, so these selections change the buttons without writing a
    // register. Form_Load later calls the handlers for the light and timing choices itself.
    OptMeasQty.setValue(1, true);
    OptMeasure.setValue(1, true);
    OptITime.setValue(1, true);
    OptGain.setValue(0, true);
    OptREXT.setValue(0, true);
    OptGraph.setValue(0, true);
    // The one-shot command starts out selected, with the delay of "5" that buildControls put into
    // its box.
    ChkOneShot->setValue(1);
    return content;
}

// Declares what the compact and the full view show and hide, and how high the two shared frames
// are in each. A control that is to follow the view has to be in the lists here, and one in a part
// that is cut off belongs in belowCut.
void frmTSR63120::declareViews() {
    std::vector<QWidget*> full{FrmDevice,   Frame2,        Frame3,        Frame5,         Frame7,
                               Frame6,      cmdSetCommand, cmdSetControl, cmdReadTB,      cmdRead_ADC,
                               cmdSync,     frmDataRecord, frmTimeBase,   frmGraphSelect, ChkExternalTime[2],
                               OptITime[2], OptITime[3]};
    // The copy is taken before the list grows, so the two can differ. With the additions below,
    // the compact view hides 17 + 2 + 6 = 25 controls and the full view shows 17 + 6 = 23.
    std::vector<QWidget*> compactHides = full;
    // The time-base reading and its caption are hidden by the compact view but not shown by the
    // full one. They start hidden, and showing them is left to other code, so a change of view
    // does not reveal them by itself.
    compactHides.push_back(txtTimeBaseReading);
    compactHides.push_back(Label16);
    // What lies below the shortened frames' cut: power, conversion and light type, and the
    // external-timing choices.
    const std::vector<QWidget*> belowCut{frPwr,       frMeasQty,  frmMeasure, lblExternalTiming,
                                         OptITime[4], OptITime[5]};
    // The shortened frames would merely clip these controls. Hiding them as well keeps them from
    // being reached with the keyboard while they are out of sight.
    compactHides.insert(compactHides.end(), belowCut.begin(), belowCut.end());
    full.insert(full.end(), belowCut.begin(), belowCut.end());
    // Each pair is the controls to show and the controls to hide, the compact view first. The
    // compact view shows nothing of its own, and the full view hides nothing.
    setViews({{}, compactHides}, {full, {}});
    // The heights are in the same order, compact before full: 77 and 149 pixels for the command
    // frame, 65 and 113 for the timing frame.
    setViewHeights({{frmadccontrol, kCommandFrameCompact}, {frItime, kTimeFrameCompact}},
                   {{frmadccontrol, kCommandFrameFull}, {frItime, kTimeFrameFull}});
}

// Connects the controls to this window's handlers. The window is the context object of each
// connect call, so Qt drops those connections when it is destroyed. The sampling, collection and
// chart buttons are left to wireRunAndChart.
void frmTSR63120::wireHandlers() {
    connect(cmdSetCommand, &QPushButton::clicked, this, [this] { cmdSetCommand_Click(); });
    connect(cmdSetControl, &QPushButton::clicked, this, [this] { cmdSetControl_Click(); });
    connect(cmdRead_ADC, &QPushButton::clicked, this, [this] { cmdRead_ADC_Click(); });
    connect(cmdReadTB, &QPushButton::clicked, this, [this] { cmdReadTB_Click(); });
    connect(cmdSync, &QPushButton::clicked, this, [this] { cmdSync_Click(); });
    connect(cmdRead_All, &QPushButton::clicked, this, [this] { cmdRead_All_Click(); });

    // An option array sends one Click signal for the whole group with the button's index, so a
    // single connection serves each field and a new option needs no wiring.
    connect(&OptPwr, &forms::OptionArray::Click, this, [this](int i) { OptPwr_Click(i); });
    connect(&OptMeasQty, &forms::OptionArray::Click, this, [this](int i) { OptMeasQty_Click(i); });
    connect(&OptMeasure, &forms::OptionArray::Click, this, [this](int i) { OptMeasure_Click(i); });
    connect(&OptITime, &forms::OptionArray::Click, this, [this](int i) { OptITime_Click(i); });
    connect(&OptGain, &forms::OptionArray::Click, this, [this](int i) { OptGain_Click(i); });
    connect(&OptREXT, &forms::OptionArray::Click, this, [this](int i) { OptREXT_Click(i); });
    connect(&OptGraph, &forms::OptionArray::Click, this, [this](int i) { OptGraph_Click(i); });
    connect(&OptMode, &forms::OptionArray::Click, this, [this](int i) { OptMode_Click(i); });
    // A frame that is not checkable sends no clicked signal of its own, so the click is caught
    // through OnClick. The same holds for the scale box below.
    OnClick(Frame7, [this] { Frame7_Click(); });
    // The delay list, the one-shot and sync boxes have no behaviour of their own: the loops
    // read them.

    wireRunAndChart();
    OnClick(txtScale, [this] { txtScale_Click(); });
    connect(cmdStartRec[0], &QPushButton::clicked, this, [this] { cmdStartRec_Click(0); });
    // The three timers never run: no tick handlers.
}

// Brings the shared state, the texts, the chart and the chip to a common start. The order matters:
// the link and the device are set first, then the register shadow, the lists and the scale, and
// only then do the option handlers run, because they write to the chip.
void frmTSR63120::Form_Load() {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();
    plot::WaveformState& W = plot::Waveform();

    beginLoad();
    // Both flags live in the link state shared beyond this window, so a value left by an earlier
    // run would otherwise carry over into this one.
    S.AbortRequested = false;
    S.CollectRunning = false;
    // The device is chosen before the first register write below, which needs an address to go to.
    useFirstDevice(Devices());
    S.I2cPipe = 2;
    Messages();

    // The four range limits are copied into the panel state, so that values changed there during
    // use start again from kRangeLux at each load.
    for (int i = 0; i < 4; ++i) P.RangeLux[static_cast<size_t>(i)] = kRangeLux[static_cast<size_t>(i)];
    P.UnitLabel = QStringLiteral("Lux");
    P.UnitLabel2 = QStringLiteral("AD Cnt");
    P.RextOhms = kReferenceOhms;

    for (int i = 0; i < 3; ++i) OptGraph[i]->setEnabled(true);
    loadDevices({.sampleTimer = TmrSample, .commTest = LblCommTest}, Devices());
    OptMeasure[1]->setText(QStringLiteral("Visible Light"));
    OptMeasure[2]->setText(QStringLiteral("IR Sensing"));

    // The shadow gets its defaults before the option handlers run at the end of the load. The loop
    // is bounded by kDefaults, so RegShadow must have at least that many entries.
    for (size_t r = 0; r < kDefaults.size(); ++r) P.RegShadow[r] = kDefaults[r];
    S.ReadCount = kPairCount;
    // Replaces the "80" from buildControls, so the box agrees with the 00 that the first handler
    // writes.
    txtRegHex[0]->setText(QStringLiteral("00"));

    loadRecording(txtFilePath, CommonDialog2FileName, txtInterval, QStringLiteral("100"), TimeLabel);
    // The list has to be filled before its position 8 is selected further down; Qt would select
    // nothing in an empty list.
    FillTriggerDelayList(*CboIntTime[5]);

    txtScale2->setText(QStringLiteral("4095"));
    txtScale->setText(QStringLiteral("4095"));
    // 4095 is 2^12 - 1, the largest 12-bit number. It appears as text in both scale boxes and here
    // as a number, so the three have to be changed together.
    P.FullScaleCount = 4095;
    txtScaleMin2->setText(QStringLiteral("0"));
    // The top of the scale is one above the text: "4095" gives 4096, which divides evenly into
    // grid steps. If the conversion fails, the former ScaleMax stays.
    W.ScaleMax = forms::CLng(forms::Val(txtScale->text()) + 1).value_or(W.ScaleMax);
    W.ScaleMin = 0;
    // Both label sets use the ScaleMax just computed, so these calls must stay below its
    // assignment.
    FillValueLabels(P.ValueLabels, 0, W.ScaleMax);
    FillValueLabels(P.ValueLabels2, 0, W.ScaleMax);

    Messages();
    {
        // The blocker keeps the list from announcing the new selection while the window is still
        // loading. It ends with the braces, so later choices by the user are announced as usual.
        const QSignalBlocker quiet(CboIntTime[5]);
        CboIntTime[5]->setCurrentIndex(8);
    }
    // Gives the trace a flat start at 1. The loop begins at index 1 and leaves entry 0 as it is.
    for (int i = 1; i < plot::kTraceLength; ++i) W.PlotTrace[static_cast<size_t>(i)] = 1;
    plot::SavePlotBackground(*Picture1);

    // The layout has these selected already: the handlers run as if clicked, and each writes
    // the command register (00, then 04).
    OptMeasure_Click(1);
    // Called after the light choice so that the register ends at 04; both handlers run directly,
    // since the buttons already stand at these positions and would report no change.
    OptITime_Click(1);

    drawChartGrid();
    Messages();

    showLoadedFrames(frmMode, frmTimeBase);
    Paint(ShpHandleStatus, ColorGood());
    // Sends the command register once more through the button's own handler, after both choices
    // are in place and the frames are shown.
    cmdSetCommand_Click();

    // The flag is set just before the double-click handler runs, so the view that handler picks
    // does not depend on what an earlier window left behind.
    P.DeveloperView = false;
    Label13_DblClick();
}
