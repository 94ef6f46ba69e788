// Construction, layout and start-up of the light-only window.
#include "panels/lightonly/lightonly_window.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/indicators.h"
#include "panels/common/option_widgets.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/tool_windows.h"
#include "panels/common/window_handlers.h"
#include "panels/lightonly/lightonly_protocol.h"
#include "platform/forms/convert.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/widgets.h"
#include "plot/modwaveform_als.h"

namespace panels::lo {

using forms::MakeButton;
using forms::MakeEdit;
using forms::MakeGroup;
using forms::MakeLabel;
using forms::MakeShape;

namespace {

// A click into a box, as the classic Click event of a text box.
class ClickFilter : public QObject {
public:
    // The filter is a child of the object passed as parent, so it is deleted along with the box it
    // watches. The handler must not outlive what it captures.
    ClickFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}
    // The handler runs on the release of any mouse button, before the box itself sees the event.
    // Returning false lets the event go on to the box, so the caret and the selection keep
    // working.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

}  // namespace

// The two option fields come first because buildControls reads their frames and options. After
// that the order matters: the controls must exist before they are laid out, be in the window
// before they can be found by name, and have their first values before the handlers are connected.
LightOnlyWindow::LightOnlyWindow(const LightOnlyChip& chip)
    : chip_(chip), resolutionField_(ResolutionField(chip.resolutions)), rangeField_(RangeField(chip.ranges)) {
    setWindowTitle(chip_.caption);
    setChartRules({.scaleOffset = chip_.scaleOffset});
    buildControls();
    // Putting the content into the window also makes its controls descendants of the window, which
    // is what findChild in applyCaptions searches.
    forms::SetScrollingContent(this, buildLayout());
    applyCaptions();
    wireHandlers();
}

// Puts the chip's texts over the default ones, trying the widget kinds in turn because each has
// its own setter. QAbstractButton covers push buttons, check boxes and radio buttons. A name that
// matches no widget gives null, each cast then gives null too, and the entry is skipped silently,
// so a misspelt name shows only as an unchanged caption.
void LightOnlyWindow::applyCaptions() {
    for (const auto& [name, caption] : chip_.captions) {
        QWidget* w = findChild<QWidget*>(name);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(caption);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(caption);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(caption);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(caption);
    }
}

// Creates the controls and gives them their first texts, visibility and selections; buildLayout
// places them. Some, such as frmMode, frmTimeBase, Label18, txtFilePath and LblCommTest, are used
// here without being created here, so they must exist before this call. The object names are part
// of the contract, since applyCaptions looks controls up by them.
void LightOnlyWindow::buildControls() {
    // Registers.
    frmRegisters = MakeGroup(QStringLiteral("frmRegisters"), QStringLiteral("Registers"));
    const QStringList heads{"R0", "R1", "R2", "R3", "R4-R7"};
    for (int i = 0; i < 5; ++i) Label22.add(i, MakeLabel(IndexedName("Label22", i), heads[i]));
    // The write boxes start with the chip's defaults as two hex digits, so 0x88 reads "88".
    // Form_Load puts the same defaults into the register shadows.
    for (int r = 0; r < 4; ++r) {
        txtRegHex.add(r, MakeEdit(IndexedName("txtRegHex", r), lnk::Hex2(chip_.defaults[r]), 34));
        ShpInd.add(r, MakeShape(IndexedName("ShpInd", r)));
    }
    for (int r = 0; r < 8; ++r) txtRegRd.add(r, MakeEdit(IndexedName("txtRegRd", r), QString(), 34));
    // The lamps are numbered by use: 0 to 3 belong to the write boxes of R0 to R3, 4 to 7 to their
    // read boxes, 8 to 11 to the read boxes of R4 to R7, 12 to the EOC command and 13 to the
    // interrupt clear.
    for (int i = 4; i <= 13; ++i) ShpInd.add(i, MakeShape(IndexedName("ShpInd", i)));
    cmdSetCommand = MakeButton(QStringLiteral("cmdSetCommand"), QStringLiteral("Write Command Register R0"));
    cmdSetControl = MakeButton(QStringLiteral("cmdSetControl"), QStringLiteral("Write  Control Register R1"));
    cmdRead_All = MakeButton(QStringLiteral("cmdRead_All"), QStringLiteral("Read Regs R0-R3"));
    cmdRead_Measurements =
        MakeButton(QStringLiteral("cmdRead_Measurements"), QStringLiteral("Read Lux && ICycle R4-R7"));
    cmdSync = MakeButton(QStringLiteral("cmdSync"), QStringLiteral("Send EOC"));

    // Command register.
    frmCommand = MakeGroup(QStringLiteral("frmCommand"), QStringLiteral("Command Reg - b000"));
    // The position in this list is the box's index in CommandBoxApply, so the order must match the
    // cases there.
    const QStringList boxes{"Reset ADC", "Pwr Down", "Ext Time", "ADC &&  Device Power Down"};
    // Only the boxes the chip lists are created, under their own indexes; a table of {0, 1, 2}
    // leaves no ChkCommand 3. Other loops over these boxes must go through chip_.commandBoxes too.
    for (int i : chip_.commandBoxes) {
        auto* b = new forms::CheckBox(boxes[i], frmCommand);
        b->setObjectName(IndexedName("ChkCommand", i));
        ChkCommand.add(i, b);
    }
    frmMeasure = MakeGroup(QStringLiteral("frmMeasure"), MeasureField().frame);
    // All three options are created even where the chip offers fewer, so an option's index keeps
    // its meaning; the ones not offered are hidden further down.
    AddFieldOptions(OptMeasure, MeasureField(), frmMeasure, new QVBoxLayout(frmMeasure), {0, 1, 2});
    frItime = MakeGroup(QStringLiteral("frItime"), resolutionField_.frame);
    AddFieldOptions(OptITime, resolutionField_, frItime, new QHBoxLayout(frItime));

    // Control register.
    frmControl = MakeGroup(QStringLiteral("frmControl"), QStringLiteral("Control Reg - b001"));
    frGain = MakeGroup(QStringLiteral("frGain"), rangeField_.frame);
    AddFieldOptions(OptGain, rangeField_, frGain, new QHBoxLayout(frGain));

    // Modes, time base, graph options, trigger delay, reset.
    {
        auto* l = new QVBoxLayout(frmMode);
        AddNumberedOptions(OptMode, QStringLiteral("OptMode"), {"Measure", "Power Down", "Test Comm"},
                           frmMode, l);
    }
    // Created without a parent; it gets one when buildLayout adds it to a row of the content
    // widget.
    LstMode2 = new QListWidget;
    LstMode2->setObjectName(QStringLiteral("LstMode2"));
    LstMode2->setFixedSize(110, 58);
    AddNumberedOptions(OptTimeBase, QStringLiteral("OptTimeBase"),
                       {"Internal Time Base", "External Time Base"}, frmTimeBase,
                       new QVBoxLayout(frmTimeBase));
    frmGraphSelect = MakeGroup(QStringLiteral("frmGraphSelect"), QStringLiteral("Graph Option Select"));
    AddNumberedOptions(OptGraph, QStringLiteral("OptGraph"),
                       {"Lux Count", "Integration Count", "Calculated Lux  - Integration Count Ratio"},
                       frmGraphSelect, new QVBoxLayout(frmGraphSelect));
    auto* cbo = new QComboBox;
    cbo->setObjectName(QStringLiteral("CboIntTime_5"));
    // The array holds this one list under index 5, matching its object name, so the rest of the
    // window must ask for CboIntTime[5] and not for element 0.
    CboIntTime.add(5, cbo);
    cbReset = MakeButton(QStringLiteral("cbReset"), QStringLiteral("Reset  TSR6310x"));
    // The width is set for the longest of the three captions, so a change between them does not
    // move the neighbours.
    forms::FixWidthFor(cbReset, {QStringLiteral("Reset  TSR6310x"), QStringLiteral("Resetting ADC"),
                                 QStringLiteral("Reset")});

    // Readings and the sampling loop.
    frmSampling = MakeGroup(QStringLiteral("frmSampling"), QStringLiteral("Readings"));
    Label3 = MakeLabel(QStringLiteral("Label3"), chip_.readingsCaption);
    // A chip without a readings caption gets no empty heading line.
    Label3->setVisible(!chip_.readingsCaption.isEmpty());
    Label16 = MakeLabel(QStringLiteral("Label16"), QStringLiteral("Lux Reading"));
    forms::FixWidthFor(Label16, {QStringLiteral("Lux Reading"), QStringLiteral("Calc. Reading")});
    txtReading = MakeEdit(QStringLiteral("txtReading"), QString(), 70);
    Label17 = MakeLabel(QStringLiteral("Label17"), QStringLiteral("Integration"));
    txtReading2 = MakeEdit(QStringLiteral("txtReading2"), QString(), 70);
    txtReading3 = MakeEdit(QStringLiteral("txtReading3"), QString(), 70);
    // Created hidden, yet still placed in the readings frame by buildLayout; showing them needs no
    // change of the layout.
    for (int i = 0; i < 5; ++i) {
        txtSampleByte.add(i, MakeEdit(IndexedName("txtSampleByte", i), QString(), 30));
        txtSampleByte[i]->setVisible(false);
    }
    txtICycHex = MakeEdit(QStringLiteral("txtICycHex"), QString(), 50);
    txtICYCDec = MakeEdit(QStringLiteral("txtICYCDec"), QString(), 60);
    lblLoop_Count = MakeLabel(QStringLiteral("lblLoop_Count"), QString());
    // The samples span the texts a run can show, from a negative count to four digits with a
    // leading space, so counting does not change the width.
    forms::FixWidthFor(lblLoop_Count, {QStringLiteral("-10"), QStringLiteral(" 1000")});
    // Its height fixed too: a label whose size may change asks for a new layout of the whole
    // window on every new text.
    lblLoop_Count->setFixedHeight(lblLoop_Count->sizeHint().height());
    Label18->setMinimumWidth(380);
    cmdSample = MakeButton(QStringLiteral("cmdSample"),
                           QStringLiteral("Trigger / Read Light Sensor with Selected Delay Time"));

    // Interrupt area.
    fraINT = MakeGroup(QStringLiteral("fraINT"), PersistenceField().frame);
    // The box starts at the highest limit LimitAccepted lets through for this chip, for example
    // 32512 on the TSR63113.
    txtIUpperLimit = MakeEdit(QStringLiteral("txtIUpperLimit"), QString::number(chip_.limitCeiling), 60);
    txtILowerLimit = MakeEdit(QStringLiteral("txtILowerLimit"), QStringLiteral("0"), 60);
    lblUH.add(0, MakeLabel(QStringLiteral("lblUH_0"), QStringLiteral("Upper Interrupt Limit R2")));
    lblUH.add(1, MakeLabel(QStringLiteral("lblUH_1"), QStringLiteral("Lower Interrupt Limit R3")));
    cmdSetIntHigh = MakeButton(QStringLiteral("cmdSetIntHigh"), QStringLiteral("Write High Int Limit R2"));
    cmdSetIntLow = MakeButton(QStringLiteral("cmdSetIntLow"), QStringLiteral("Write Low Int Limit R3"));
    cmdClearInt = MakeButton(QStringLiteral("cmdClearInt"), QStringLiteral("Clear Int"));
    cmdClrInt = MakeButton(QStringLiteral("cmdClrInt"), QStringLiteral("Clear Interrupt"));
    cmdSample_Portb =
        MakeButton(QStringLiteral("cmdSample_Portb"), QStringLiteral("Sample External Int Pin"));
    ChkIpol = new forms::CheckBox(QStringLiteral("Poll Interrupt"));
    ChkIpol->setObjectName(QStringLiteral("ChkIpol"));
    forms::FixWidthFor(ChkIpol, {QStringLiteral("Check to enable Interrupt Polling"),
                                 QStringLiteral("Polling INT Via Reg b001 Bit h20"),
                                 QStringLiteral("Polling via External INT Pin"),
                                 QStringLiteral("Polling INT Via Register")});
    ShpINt = MakeShape(QStringLiteral("ShpINt"));
    ShpINTexternal = MakeShape(QStringLiteral("ShpINTexternal"));
    ShpISample = MakeShape(QStringLiteral("ShpISample"));
    txtPbInt = MakeEdit(QStringLiteral("txtPbInt"), QStringLiteral("00"), 30);

    // Chart.
    txtScale = MakeEdit(QStringLiteral("txtScale"), QStringLiteral("25000"), 60);
    txtInterval = MakeEdit(QStringLiteral("txtInterval"), QStringLiteral("100"), 60);
    cmdStopData = MakeButton(QStringLiteral("cmdStopData"), QStringLiteral("Stop Data Acquisition"));
    Label6 = MakeLabel(QStringLiteral("Label6"), QStringLiteral("Command to Command Time"));
    Label14 = MakeLabel(QStringLiteral("Label14"), QStringLiteral("Command to Record Time"));

    // Recording.
    frmRecord = MakeGroup(QStringLiteral("frmRecord"), QStringLiteral("Save Measurements to File"));
    txtFilePath->setMinimumWidth(300);
    chkAppend = new forms::CheckBox(QStringLiteral("Append"));
    chkAppend->setObjectName(QStringLiteral("chkAppend"));
    cmdStartRec.add(0, MakeButton(QStringLiteral("cmdStartRec_0"), QStringLiteral("Write to Disk")));
    frmAbout = MakeButton(QStringLiteral("frmAbout"), QStringLiteral("About"));
    frmAbout->setFlat(true);

    makeLoopTimers(TmrSample, TimerIPol, Tmr_Integration, cmdAbort, /*sampleEnabled=*/false);

    // The layout's hidden controls: nothing in this window shows them.
    for (int i : chip_.commandBoxes) {
        // Created and shown are separate lists: the TSR63103 table creates boxes 0 to 3 and shows
        // box 3 alone. A hidden box still exists and can be set from code.
        const auto& shown = chip_.shownCommandBoxes;
        if (std::find(shown.begin(), shown.end(), i) == shown.end()) ChkCommand[i]->setVisible(false);
    }
    // Hiding instead of leaving out keeps the indexes equal to the option numbers in MeasureField.
    // With measures {2}, options 0 and 1 disappear and option 2 stays.
    for (int i : {0, 1, 2})
        if (std::find(chip_.measures.begin(), chip_.measures.end(), i) == chip_.measures.end())
            OptMeasure[i]->setVisible(false);
    // Hidden where the chip does not offer it, so "Test Comm" remains option 2 for every chip.
    OptMode[1]->setVisible(chip_.powerDownModeShown);
    OptTimeBase[1]->setVisible(chip_.externalTimeBaseShown);
    frmGraphSelect->setVisible(chip_.graphFrameShown);
    // These start hidden and stay in the layout. Most of them have their room kept by
    // KeepRoomWhenHidden in buildLayout, so showing one later does not shift the window.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdEndSampling, cmdAbort, shpSample, txtPbInt, cmdStopData, Label6,
                                         Label14, txtTime1, txtTime3, Label13, ShpHandleStatus})
        w->setVisible(false);
    // "Fail" on red until the first test says otherwise.
    LblCommTest->setAutoFillBackground(true);
    {
        QPalette pal = LblCommTest->palette();
        pal.setColor(QPalette::Window, QColor(0xFF, 0, 0));
        pal.setColor(QPalette::WindowText, Qt::white);
        LblCommTest->setPalette(pal);
    }
    // The first selections are made before wireHandlers connects anything, so they run none of
    // this window's click handlers and touch no register. The measures list must not be empty,
    // because front() needs an element. For the TSR63113 this selects option 2, in line with its
    // default R0 of 0x88.
    OptMeasure.setValue(chip_.measures.front(), true);
    OptITime.setValue(0, true);
    OptGain.setValue(0, true);
    OptMode.setValue(0, true);
    OptTimeBase.setValue(0, true);
    OptGraph.setValue(0, true);
}

// Places the controls in three columns and returns the content widget without a parent; the caller
// takes it over by handing it to the scrolling area. Adding a control to a layout of this widget
// or of one of its frames also gives the control its parent, so a control left out here would have
// neither a place nor an owner from this function.
QWidget* LightOnlyWindow::buildLayout() {
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);

    // Left: registers and their options.
    auto* left = new QVBoxLayout;
    {
        auto* g = new QGridLayout(frmRegisters);
        // Register r sits in column r + 1 because column 0 holds the "Write" and "Read" captions.
        // From top to bottom come the name, the write box with its lamp, then the read box with
        // its lamp, which is numbered 4 + r.
        for (int r = 0; r < 4; ++r) {
            g->addWidget(Label22[r], 0, r + 1);
            g->addWidget(txtRegHex[r], 1, r + 1);
            g->addWidget(ShpInd[r], 2, r + 1);
            g->addWidget(txtRegRd[r], 3, r + 1);
            g->addWidget(ShpInd[4 + r], 4, r + 1);
        }
        g->addWidget(MakeLabel(QString(), QStringLiteral("Write")), 1, 0);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Read")), 3, 0);
        g->addWidget(Label22[4], 5, 0);
        // R4 to R7 go under R0 to R3: r - 3 turns 4 to 7 into columns 1 to 4, and 4 + r gives
        // their lamps 8 to 11.
        for (int r = 4; r < 8; ++r) {
            g->addWidget(txtRegRd[r], 5, r - 3);
            g->addWidget(ShpInd[4 + r], 6, r - 3);
        }
        auto* eoc = new QHBoxLayout;
        eoc->addWidget(ShpInd[12]);
        eoc->addWidget(MakeLabel(QString(), QStringLiteral("EOC &h80")));
        eoc->addWidget(ShpInd[13]);
        eoc->addWidget(MakeLabel(QString(), QStringLiteral("Clear Int &h40")));
        eoc->addStretch();
        g->addLayout(eoc, 7, 0, 1, 5);
        auto* b = new QGridLayout;
        b->addWidget(cmdSetCommand, 0, 0);
        b->addWidget(cmdSetControl, 0, 1);
        b->addWidget(cmdRead_All, 1, 0);
        b->addWidget(cmdRead_Measurements, 1, 1);
        b->addWidget(cmdSync, 2, 0);
        g->addLayout(b, 8, 0, 1, 5);
    }
    left->addWidget(frmRegisters);
    {
        auto* l = new QGridLayout(frmCommand);
        // The column is counted apart from the box index, so a table that skips an index leaves no
        // gap in the row.
        int col = 0;
        for (int i : chip_.commandBoxes) l->addWidget(ChkCommand[i], 0, col++);
        l->addWidget(frmMeasure, 1, 0, 1, 2);
        l->addWidget(frItime, 1, 2, 1, 2);
    }
    left->addWidget(frmCommand);
    {
        auto* l = new QHBoxLayout(frmControl);
        l->addWidget(frGain);
    }
    left->addWidget(frmControl);
    left->addWidget(FrmDevice);
    {
        auto* row = new QHBoxLayout;
        auto* modeCol = new QVBoxLayout;
        modeCol->addWidget(frmMode);
        modeCol->addWidget(LblCommTest);
        row->addLayout(modeCol);
        row->addWidget(LstMode2);
        row->addWidget(frmTimeBase);
        left->addLayout(row);
    }
    left->addWidget(frmGraphSelect);
    left->addStretch();
    columns->addLayout(left);

    // Middle: interrupt control and the readings with the sampling loop.
    auto* mid = new QVBoxLayout;
    {
        auto* g = new QGridLayout(fraINT);
        auto* trips = new QHBoxLayout;
        // The persistence options are created here and not in buildControls, because they go
        // straight into this row. Code that uses OpInt must therefore run after buildLayout.
        AddFieldOptions(OpInt, PersistenceField(), fraINT, trips);
        // Selected before the handlers are connected, like the selections at the end of
        // buildControls, so it writes nothing to R1.
        OpInt.setValue(0, true);
        g->addLayout(trips, 0, 0, 1, 3);
        g->addWidget(lblUH[0], 1, 0);
        g->addWidget(txtIUpperLimit, 1, 1);
        g->addWidget(cmdSetIntHigh, 1, 2);
        g->addWidget(lblUH[1], 2, 0);
        g->addWidget(txtILowerLimit, 2, 1);
        g->addWidget(cmdSetIntLow, 2, 2);
        g->addWidget(cmdClearInt, 3, 0);
        g->addWidget(cmdClrInt, 3, 1);
        g->addWidget(cmdSample_Portb, 3, 2);
        g->addWidget(ChkIpol, 4, 0, 1, 2);
        g->addWidget(txtPbInt, 4, 2);
        auto* mon = new QHBoxLayout;
        mon->addWidget(MakeLabel(QString(), QStringLiteral("Interrupt Monitor")));
        mon->addWidget(ShpISample);
        mon->addWidget(MakeLabel(QString(), QStringLiteral("Reg b001 Bit &h20")));
        mon->addWidget(ShpINt);
        mon->addWidget(MakeLabel(QString(), QStringLiteral("External INT Pin")));
        mon->addWidget(ShpINTexternal);
        mon->addStretch();
        g->addLayout(mon, 5, 0, 1, 3);
    }
    mid->addWidget(fraINT);
    {
        auto* g = new QGridLayout(frmSampling);
        g->addWidget(Label3, 0, 1, 1, 2);
        g->addWidget(Label16, 1, 0);
        g->addWidget(txtReading, 1, 1);
        g->addWidget(Label17, 2, 0);
        g->addWidget(txtReading2, 2, 1);
        g->addWidget(txtReading3, 2, 2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Count Hex / Dec")), 3, 0);
        g->addWidget(txtADHex, 3, 1);
        g->addWidget(txtADDec, 3, 2);
        g->addWidget(MakeLabel(QString(), QStringLiteral("ICycle Hex / Dec")), 4, 0);
        g->addWidget(txtICycHex, 4, 1);
        g->addWidget(txtICYCDec, 4, 2);
        auto* bytes = new QHBoxLayout;
        for (int i = 0; i < 5; ++i) bytes->addWidget(txtSampleByte[i]);
        g->addLayout(bytes, 5, 0, 1, 3);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Trigger to Read Delay mSec")), 6, 0);
        g->addWidget(CboIntTime[5], 6, 1);
        g->addWidget(cmdSample, 7, 0, 1, 3);
        auto* run = makeRunRow();
        run->addWidget(MakeLabel(QString(), QStringLiteral("Loop Count")));
        run->addWidget(lblLoop_Count);
        run->addStretch();
        g->addLayout(run, 8, 0, 1, 3);
        g->addWidget(cbReset, 9, 0);
        // The sampling run trades these for each other: each keeps its room while hidden, so
        // a start or a stop moves nothing.
        KeepRoomWhenHidden({cmdSample, cmdEndSampling, shpSample, cbReset});
    }
    mid->addWidget(frmSampling);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(ShpAttach);
        row->addWidget(ShpHandleStatus);
        row->addWidget(frmAbout);
        row->addStretch();
        row->addWidget(Command4);
        mid->addLayout(row);
    }
    mid->addStretch();
    columns->addLayout(mid);

    // Right: the chart, its controls and the recording.
    auto* right = new QVBoxLayout;
    {
        // The grid comes already started with its first row; the calls below add to it by row
        // number, so an inserted row means renumbering the ones after it. It joins the column only
        // at addLayout.
        auto* g = startChartColumn(right);
        g->addWidget(cmdScale, 0, 2);
        g->addWidget(cmdAutoScale, 0, 3);
        g->addWidget(MakeLabel(QString(), QStringLiteral("Sample Interval mSec")), 1, 0);
        g->addWidget(txtInterval, 1, 1);
        addTimingRow(g, 2);
        addCollectButtons(g, 3);
        right->addLayout(g);
        // Hidden buttons keep their room, so a run's start moves nothing; so do the controls the
        // communication test and the timing box trade.
        KeepRoomWhenHidden({cmdStopData, Label6, Label14, txtTime1, txtTime3, LblCommTest, LstMode2, Label17,
                            txtReading2, txtReading3, frItime});
    }
    layRecording(frmRecord, cmdStartRec[0])->addWidget(Label18, 2, 0, 1, 3);
    right->addWidget(frmRecord);
    right->addStretch();
    columns->addLayout(right);
    return content;
}

// Connects the controls to their handlers, after the controls have their first values. Passing the
// window as the context object drops a connection when the window is destroyed, so a lambda cannot
// run with a dead pointer.
void LightOnlyWindow::wireHandlers() {
    connect(cmdSetCommand, &QPushButton::clicked, this, [this] { cmdSetCommand_Click(); });
    connect(cmdSetControl, &QPushButton::clicked, this, [this] { cmdSetControl_Click(); });
    connect(cmdSetIntHigh, &QPushButton::clicked, this, [this] { cmdSetIntHigh_Click(); });
    connect(cmdSetIntLow, &QPushButton::clicked, this, [this] { cmdSetIntLow_Click(); });
    connect(cmdRead_All, &QPushButton::clicked, this, [this] { cmdRead_All_Click(); });
    connect(cmdRead_Measurements, &QPushButton::clicked, this, [this] { cmdRead_Measurements_Click(); });
    connect(cmdSync, &QPushButton::clicked, this, [this] { cmdSync_Click(); });
    // The register number is captured by value, so each box reports its own; a reference to the
    // loop variable would dangle once the loop is over.
    for (int r = 0; r < 4; ++r)
        forms::OnKeyPress(txtRegHex[r], [this, r](int& key) { txtRegHex_KeyPress(r, key); });

    // Each array has one Click signal that carries the index of the control, so options and boxes
    // of a group share a handler and need no connection of their own.
    connect(&ChkCommand, &forms::CheckArray::Click, this, [this](int i) { ChkCommand_Click(i); });
    connect(&OptMeasure, &forms::OptionArray::Click, this, [this](int i) { OptMeasure_Click(i); });
    connect(&OptITime, &forms::OptionArray::Click, this, [this](int i) { OptITime_Click(i); });
    connect(&OptGain, &forms::OptionArray::Click, this, [this](int i) { OptGain_Click(i); });
    connect(&OpInt, &forms::OptionArray::Click, this, [this](int i) { OpInt_Click(i); });
    connect(&OptGraph, &forms::OptionArray::Click, this, [this](int i) { OptGraph_Click(i); });
    connect(&OptTimeBase, &forms::OptionArray::Click, this, [this](int i) { OptTimeBase_Click(i); });
    connect(&OptMode, &forms::OptionArray::Click, this, [this](int i) { OptMode_Click(i); });
    // The list acts on a mouse release and not on a change of its current row, so the row that
    // Form_Load selects from code does not count as the user's choice.
    forms::OnMouseUp(LstMode2, [this](Qt::MouseButton, QPoint) { LstMode2_MouseUp(); });
    connect(cbReset, &QPushButton::clicked, this, [this] { cbReset_Click(); });
    connect(frmAbout, &QPushButton::clicked, this, [this] { frmAbout_Click(); });
    // The trigger delay list has no behaviour of its own: the sampling loop reads it.
    connect(CboIntTime[5], &QComboBox::activated, this, [] { Messages(); });

    forms::OnKeyPress(txtIUpperLimit, [this](int& key) { txtIUpperLimit_KeyPress(key); });
    forms::OnKeyPress(txtILowerLimit, [this](int& key) { txtILowerLimit_KeyPress(key); });
    connect(cmdClearInt, &QPushButton::clicked, this, [this] { cmdClearInt_Click(); });
    connect(cmdClrInt, &QPushButton::clicked, this, [this] { cmdClrInt_Click(); });
    connect(cmdSample_Portb, &QPushButton::clicked, this, [this] { cmdSample_Portb_Click(); });
    connect(ChkIpol, &forms::CheckBox::Click, this, [this] { ChkIpol_Click(); });

    wireRunAndChart();
    // A line edit has no clicked signal, hence the filter. The box owns it, so no one has to
    // delete it.
    txtScale->installEventFilter(new ClickFilter(txtScale, [this] { txtScale_Click(); }));
    connect(cmdStartRec[0], &QPushButton::clicked, this, [this] { cmdStartRec_Click(0); });
    // TmrSample has no work in this window; TimerIPol only where the chip polls the register.
    if (chip_.pollsRegister) connect(TimerIPol, &forms::Timer::Tick, this, [this] { TimerIPol_Timer(); });
    connect(Tmr_Integration, &forms::Timer::Tick, this, [this] { Tmr_Integration_Timer(); });
}

// Brings the shared state and the controls to their starting values, then draws the chart, and
// writes the registers last where the chip asks for it. The steps build on each other: the device
// and the shadows come before the writes, and the scale before its labels. Messages() lets pending
// events run in between, so code added here must expect handlers to run before the load is
// complete.
void LightOnlyWindow::Form_Load() {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();
    plot::WaveformState& W = plot::Waveform();

    beginLoad();
    // The link state is shared beyond this window, so a stop request or a running flag left there
    // is dropped first. The writes at the end count on no collection being marked as running.
    S.AbortRequested = false;
    S.CollectRunning = false;
    useFirstDevice(chip_.devices);
    P.PortBSampleMode = 2;
    // A chip without a value leaves the shared CountHighMax as it was; the TSR63113 sets 127.
    if (chip_.countHighMax[0]) P.CountHighMax = *chip_.countHighMax[0];
    S.I2cPipe = 2;
    Messages();

    {
        // Clearing and filling can change the current row, so the list's signals are held back
        // until the block ends. The clear keeps a further load from adding the entries twice.
        const QSignalBlocker quiet(LstMode2);
        LstMode2->clear();
        LstMode2->addItems(chip_.measureList);
    }
    for (int i = 0; i < 3; ++i) OptGraph[i]->setEnabled(false);
    loadDevices(
        {.sampleTimer = TmrSample, .commTest = LblCommTest, .writeThrough = true, .fourByteCount = true},
        chip_.devices);
    loadSingleReading({Label17, txtReading2, txtReading3});

    // The shadows belong to the shared panel state and may hold another window's bytes, so all
    // four are replaced before anything is shown or written from this window.
    for (int r = 0; r < 4; ++r) {
        P.RegShadow[r] = chip_.defaults[r];
        showRegister(r);
    }

    loadRecording(txtFilePath, CommonDialog2FileName, txtInterval, QStringLiteral("100"), TimeLabel);

    FillTriggerDelayList(*CboIntTime[5]);
    // The text "25000" with an offset of 1 becomes 25001. CLng rounds halves to even, and the
    // small addition tips an exact half upwards: 2.5 becomes 3 and not 2. If the conversion fails,
    // the maximum already in the waveform state stays.
    W.ScaleMax = forms::CLng(forms::Val(txtScale->text()) + 0.00001 + chip_.scaleOffset).value_or(W.ScaleMax);
    W.ScaleMin = 0;
    // Must follow the two scale lines, since the labels are worked out from 0 to the new maximum.
    FillValueLabels(P.ValueLabels, 0, W.ScaleMax);
    {
        const QSignalBlocker quiet(CboIntTime[5]);
        // The list has to be filled before this, as an index can be selected only if the entry
        // exists. The sampling pass takes the position itself as the delay, so index 8 means 8 ms
        // whatever the entry reads. Signals are held back because this is not a user's choice.
        CboIntTime[5]->setCurrentIndex(8);
    }

    // The loop starts at 1 and ends before kTraceLength, so slot 0 keeps its value.
    for (int i = 1; i < plot::kTraceLength; ++i) W.PlotTrace[i] = 1;
    // Taken before drawChartGrid runs further down; moving it behind that call would change what
    // is saved.
    plot::SavePlotBackground(*Picture1);
    Messages();
    {
        const QSignalBlocker quiet(LstMode2);
        // Row 0 is the chip's first measurement, the one buildControls selected among the options,
        // so the list and the options agree from the start.
        LstMode2->setCurrentRow(0);
    }
    Messages();
    drawChartGrid();
    Messages();

    showLoadedFrames(frmMode, frmTimeBase);
    Paint(ShpHandleStatus, ColorGood());
    // These writes reach the device merely because the window was loaded, so they stand last, when
    // the device is chosen and the shadows and limit boxes are filled. They go in register order,
    // R0 to R3. The TSR63103 table does not set the flag, whereas the TSR63113 table does.
    if (chip_.writesAtLoad) {
        Paint(ShpAttach, ColorGood());
        // No loop runs: each write connects, sends, reads back and closes the link.
        cmdSetCommand_Click();
        cmdSetControl_Click();
        cmdSetIntHigh_Click();
        cmdSetIntLow_Click();
    }
}

void LightOnlyWindow::frmAbout_Click() {
    ShowAboutBox();
}

}  // namespace panels::lo
