// Construction and layout of the multi-function window.
#include "panels/multifunction/multifunction_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "panels/common/events.h"
#include "panels/common/option_widgets.h"
#include "panels/common/paired_window_steps.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/widgets.h"

namespace panels::mf {

using forms::MakeButton;
using forms::MakeEdit;
using forms::MakeGroup;
using forms::MakeLabel;
using forms::MakeShape;

// Each step relies on the ones before it. The controls must exist before buildLayout places them,
// and the prox offset frame joins a layout that is already built. The stored states are applied
// after both, because they look controls up by name among the window's descendants, and a control
// counts as one only once the layout has taken it in. The handlers come last, so the selections
// and texts set during construction reach none of them.
MultiFunctionWindow::MultiFunctionWindow(const MultiFunctionChip& chip) : chip_(chip) {
    setWindowTitle(chip_.layoutCaption);
    buildControls();
    forms::SetScrollingContent(this, buildLayout());
    if (chip_.proxOffset) buildProxOffsetFrame();
    applyStoredStates();
    declareViews();
    wireHandlers();
}

// Looks controls up by object name, so one list per chip can hide or disable them without naming a
// member. findChild searches the whole tree below the window and gives null for a name that is not
// there, so an entry for a control this chip does not build is skipped. The match is exact:
// renaming a control in buildControls without changing the chip's lists makes its entry do
// nothing, with no error.
void MultiFunctionWindow::applyStoredStates() {
    for (const QString& name : chip_.storedHidden)
        if (auto* c = findChild<QWidget*>(name)) c->setVisible(false);
    for (const QString& name : chip_.storedDisabled)
        if (auto* c = findChild<QWidget*>(name)) c->setEnabled(false);
}

// Builds two sets of controls, one per view, each with a list to show and a list to hide. What the
// full view shows is what the compact view hides, so both start from the same vector and cannot
// drift apart. A new control meant for developers belongs in that vector.
void MultiFunctionWindow::declareViews() {
    // The controls the full view adds to the compact one.
    std::vector<QWidget*> developerOnly = {
        FrmDevice,   Frame2,      Frame3,        Frame4,      Frame5,      Frame8,        Frame9,
        Frame11,     frmTimeBase, frmDataRecord, OptITime[2], OptITime[3], cmdSetCommand, cmdSetControl,
        cmdRead_All, cmdRead_ADC, cmdReadTB,     cmdSync,     cmdProx_IR};
    // The buttons of OptMeasure come from the chip's own operation list, so an index named here
    // may have no button. The Exists test keeps a missing one out of the sets.
    for (int i : chip_.developerOnlyOperations)
        if (OptMeasure.Exists(i)) developerOnly.push_back(OptMeasure[i]);
    ViewSet compact{{}, developerOnly};
    compact.hide.insert(compact.hide.end(), {cmdIntr1, Frame10, txtReading3, txtReading2, Label17});
    // cmdIntr1 is on the hide list of both sets, so neither view brings it up.
    ViewSet developer{developerOnly, {cmdIntr1}};
    // Frame10 is put on one of the two lists in either case, so the full view states its
    // visibility whatever the compact view left behind.
    if (chip_.developerShowsProxIr)
        developer.show.push_back(Frame10);
    else
        developer.hide.push_back(Frame10);
    setViews(std::move(compact), std::move(developer));
}

// Creates the controls, mostly without a parent; they get one when a layout that belongs to a
// widget takes them in, here or in buildLayout. A control that is created but never placed would
// therefore stay outside the window. Some exist for certain chips or drawings alone: cmdALS_IR,
// Frame12 and ChkCover need the cover glass, and fraLimits needs limits outside the persistence
// frame. Later code tests several of these pointers instead of the chip's flag, so they have to be
// null when not created.
void MultiFunctionWindow::buildControls() {
    // Register panel.
    RegisterPanelConfig config;
    config.headings = RegisterHeadings();
    config.initialTexts = RegisterLayoutTexts();
    config.readBackText = chip_.drawing.readBackText;
    Frame2 = new RegisterPanel(config);
    ShpINt = MakeShape(QStringLiteral("ShpINt"));
    ShpInd.add(12, MakeShape(QStringLiteral("ShpInd_12")));
    // A label shows its text as it stands: the doubled ampersand of the caption is one here.
    Label22 = MakeLabel(QStringLiteral("Label22"), QStringLiteral("Sync &h80"));
    // The extra row goes into the register panel's own grid, at row 8 and across Count() columns.
    // The cast gives null if the panel's layout is not a grid, and the row is then left out. Row 8
    // has to stay clear of the rows the panel fills itself.
    if (auto* g = qobject_cast<QGridLayout*>(Frame2->layout())) {
        auto* sync = new QHBoxLayout;
        sync->addWidget(ShpInd[12]);
        sync->addWidget(Label22);
        sync->addStretch();
        g->addLayout(sync, 8, 0, 1, Frame2->Count());
    }

    // Mode Select.
    Frame1 = MakeGroup(QStringLiteral("Frame1"), QStringLiteral("Mode Select"));
    frmMeasure = MakeGroup(QStringLiteral("frmMeasure"), OperationField().frame);
    // The operations are the one field here whose options are built from a list the chip supplies;
    // the other AddFieldOptions calls pass none. Code that picks an operation button by a fixed
    // index should check Exists first, as declareViews does.
    AddFieldOptions(OptMeasure, OperationField(), frmMeasure, new QVBoxLayout(frmMeasure), chip_.operations);
    Frame5 = MakeGroup(QStringLiteral("Frame5"), TimingField().frame);
    // The sync delay: under the timing options, or in the loop frame (added there below).
    auto* sync = new QHBoxLayout;
    {
        auto* l = new QVBoxLayout(Frame5);
        auto* row = new QHBoxLayout;
        AddFieldOptions(OptExtTime, TimingField(), Frame5, row);
        l->addLayout(row);
        auto* eoc = new forms::CheckBox(QStringLiteral("Delay to first Sync"));
        // The check box constructor takes just the caption, so the object name is set separately.
        // Without it applyStoredStates could not find the box.
        eoc->setObjectName(QStringLiteral("ChkEOC1_0"));
        ChkEOC1.add(0, eoc);
        txtSync1Delay.add(0, MakeEdit(QStringLiteral("txtSync1Delay_0"), QStringLiteral("2"), 34));
        sync->addWidget(eoc);
        sync->addWidget(txtSync1Delay[0]);
        sync->addStretch();
        // The same flag is tested the other way round when Frame3 is laid out, so the row gets
        // exactly one parent layout. Keep the two tests opposite: with neither taken the check box
        // and its edit would have no place, and Qt refuses to add a layout that already has a
        // parent.
        if (!chip_.drawing.syncDelayInLoopFrame) l->addLayout(sync);
    }
    Frame4 = MakeGroup(QStringLiteral("Frame4"), MeasurementModeField().frame);
    AddFieldOptions(OptMeasMode, MeasurementModeField(), Frame4, new QHBoxLayout(Frame4));
    frItime = MakeGroup(QStringLiteral("frItime"), ResolutionField().frame);
    {
        auto* l = new QHBoxLayout(frItime);
        AddFieldOptions(OptITime, ResolutionField(), frItime, l);
        // A label made with an empty name cannot be reached through the chip's stored lists. That
        // is fine for fixed captions; a label that a chip must hide needs a name.
        l->addWidget(MakeLabel({}, QStringLiteral("N-bit A/D Converter")));
    }
    buildModeAndDriverFrames(SchemeField(), RangeField(), DriverCurrentField(), ModulationField());

    fraINT = MakeGroup(QStringLiteral("fraINT"), PersistenceField().frame);
    // The options sit in a row inside a vertical box, not directly in the frame's layout, so that
    // the interrupt limits can be added below them when the drawing puts them in this frame.
    auto* persistence = new QHBoxLayout;
    AddFieldOptions(optINTP, PersistenceField(), fraINT, persistence);
    (new QVBoxLayout(fraINT))->addLayout(persistence);

    // Operation buttons.
    Frame11 = MakeGroup(QStringLiteral("Frame11"), QString());
    // In a button caption or a group title Qt takes a single ampersand as the mark of a shortcut
    // key, so the doubled one shows as one. The button is created for cover glass chips alone, and
    // the grid below tests the pointer before placing it.
    if (chip_.coverGlass) cmdALS_IR = MakeButton(QStringLiteral("cmdALS_IR"), QStringLiteral("ALS && IR"));
    cmdProx_IR = MakeButton(QStringLiteral("cmdProx_IR"), QStringLiteral("Prox-IR"));
    cmdSync = MakeButton(QStringLiteral("cmdSync"), QStringLiteral("Send Sync"),
                         QStringLiteral("Send Start Integration to ADC. Used when in External Timing"));
    const QString adcTip = QStringLiteral("Reads ADC and Integration Value and displays their hex value.");
    cmdReadTB = MakeButton(QStringLiteral("cmdReadTB"), QStringLiteral("Read T.B."), adcTip);
    cmdRead_ADC = MakeButton(QStringLiteral("cmdRead_ADC"), QStringLiteral("Read ADC "), adcTip);
    cmdRead_All = MakeButton(
        QStringLiteral("cmdRead_All"), QStringLiteral("Read Regs r0-r1"),
        QStringLiteral(
            "Read back the hex value of the Command, Control and Interrupt  High / Low Limit Registers"));
    cmdSetControl = MakeButton(QStringLiteral("cmdSetControl"), QStringLiteral("Write Configuration  r1"),
                               QStringLiteral("Reads Command Register to the device."));
    cmdSetCommand = MakeButton(QStringLiteral("cmdSetCommand"), QStringLiteral("Write Operation r0"),
                               QStringLiteral("Write the Command Register to the Device"));
    ShpOVRange.add(0, MakeShape(QStringLiteral("ShpOVRange_0")));
    ShpOVRange.add(1, MakeShape(QStringLiteral("ShpOVRange_1")));
    Label39 = MakeLabel(QStringLiteral("Label39"), QStringLiteral("Over Range   V"));
    {
        auto* g = new QGridLayout(Frame11);
        g->addWidget(cmdSetCommand, 0, 0);
        g->addWidget(cmdSetControl, 0, 1);
        g->addWidget(cmdRead_All, 0, 2);
        g->addWidget(cmdRead_ADC, 1, 0);
        g->addWidget(cmdReadTB, 1, 1);
        g->addWidget(cmdSync, 1, 2);
        g->addWidget(cmdProx_IR, 2, 0);
        if (cmdALS_IR) g->addWidget(cmdALS_IR, 2, 1);
        auto* ov = new QHBoxLayout;
        ov->addWidget(Label39);
        ov->addWidget(ShpOVRange[0]);
        ov->addWidget(ShpOVRange[1]);
        g->addLayout(ov, 2, 2);
    }

    // Interrupt area: in a frame of its own, or below the persistence options.
    if (!chip_.drawing.limitsInPersistenceFrame)
        fraLimits = MakeGroup(QStringLiteral("fraLimits"), QString());
    txtILow = MakeEdit(QStringLiteral("txtILow"), QString(), 60);
    txtILow->setToolTip(QStringLiteral(
        "Enter Decimal value 1-65535 for Interrupt Low Threshold, click write to update device."));
    txtIHigh = MakeEdit(QStringLiteral("txtIHigh"), QString(), 60);
    txtIHigh->setToolTip(QStringLiteral(
        "Enter Decimal value 1-65535 for Interrupt High Threshold, click write to update device."));
    cmdReadILimits =
        MakeButton(QStringLiteral("cmdReadILimits"), QStringLiteral("Read"),
                   QStringLiteral("Click here to read Interrupt Threshold Registers in the device"));
    cmdWrtILimits =
        MakeButton(QStringLiteral("cmdWrtILimits"), QStringLiteral("Write"),
                   QStringLiteral("Click here to update Interrupt Threshold Registers in the device."));
    cmdSampleIIIntr = MakeButton(
        QStringLiteral("cmdSampleIIIntr"), QStringLiteral("Read / Clear I-Status"),
        QStringLiteral(
            "Reads Register 0 and checks bit 2 for Interrupt Status. Click twice to verify Interrupt Clear"));
    cmdSampleInterrupt = MakeButton(QStringLiteral("cmdSampleInterrupt"),
                                    QStringLiteral("Sample  Ext. Interrupt Pin"), chip_.pinToolTip);
    ShpINTexternal = MakeShape(QStringLiteral("ShpINTexternal"));
    // These two shapes go into the register panel's indicator array under indexes 9 and 10, yet
    // they are placed in the interrupt area below, next to the buttons for the status flag and the
    // pin. Code that walks Frame2->ShpIndrd therefore meets indicators that are not drawn in the
    // panel.
    Frame2->ShpIndrd.add(9, MakeShape(QStringLiteral("ShpIndrd_9")));
    Frame2->ShpIndrd.add(10, MakeShape(QStringLiteral("ShpIndrd_10")));
    ChkSampleInt = new forms::CheckBox(QStringLiteral("Poll External Intr."));
    ChkSampleInt->setObjectName(QStringLiteral("ChkSampleInt"));
    ChkSampleInt->setToolTip(
        QStringLiteral("Check to Poll External Interrupt Status during data collection."));
    for (int i = 0; i < 4; ++i)
        lblIlimitsformat.add(i, MakeLabel(QStringLiteral("lblIlimitsformat_%1").arg(i), QString()));
    // The scheme and resolution options change these captions: each has room for its longest.
    forms::FixWidthFor(lblIlimitsformat[0],
                       {QStringLiteral("Single Polarity"), QStringLiteral("2s Complement")});
    forms::FixWidthFor(lblIlimitsformat[1], {QStringLiteral("16 Bits"), QStringLiteral("12 Bits")});
    forms::FixWidthFor(lblIlimitsformat[2], {QStringLiteral("65536 Max"), QStringLiteral("-32768 Max")});
    forms::FixWidthFor(lblIlimitsformat[3], {QStringLiteral("65535 Min"), QStringLiteral("-32768 Min")});
    {
        auto* g = new QGridLayout;
        // From here on fraLimits stands for the choice made above: non-null means the limits have
        // a frame of their own. Both branches leave the grid g attached to a frame, and the shared
        // code after them fills columns 2 to 4 and rows 2 and 3. The order of the edits differs:
        // the own frame has the low limit on top, the persistence frame has the upper one on top.
        if (fraLimits) {
            fraLimits->setLayout(g);
            g->addWidget(MakeLabel({}, QStringLiteral("Low")), 0, 0);
            g->addWidget(txtILow, 0, 1);
            g->addWidget(MakeLabel({}, QStringLiteral("High")), 1, 0);
            g->addWidget(txtIHigh, 1, 1);
        } else {
            // The unchecked cast holds because fraINT was given a QVBoxLayout when it was made
            // earlier in this method. Changing that layout's type means changing this line as
            // well.
            auto* frame = static_cast<QVBoxLayout*>(fraINT->layout());
            Label15 = MakeLabel(QStringLiteral("Label15"), QStringLiteral("Interrupt Limits"));
            frame->addWidget(Label15);
            frame->addLayout(g);
            Label38.add(0, MakeLabel(QStringLiteral("Label38_0"), QStringLiteral("Upper ")));
            Label38.add(1, MakeLabel(QStringLiteral("Label38_1"), QStringLiteral("Lower ")));
            g->addWidget(Label38[0], 0, 0);
            g->addWidget(txtIHigh, 0, 1);
            g->addWidget(Label38[1], 1, 0);
            g->addWidget(txtILow, 1, 1);
        }
        g->addWidget(cmdReadILimits, 0, 2);
        g->addWidget(cmdWrtILimits, 1, 2);
        // The four captions form a block of two by two: 0 and 1 stand in column 3 for number
        // format and bit width, 2 and 3 in column 4 for the largest and smallest value. They
        // describe the range as a whole, not the edit in their row.
        g->addWidget(lblIlimitsformat[0], 0, 3);
        g->addWidget(lblIlimitsformat[1], 1, 3);
        g->addWidget(lblIlimitsformat[2], 0, 4);
        g->addWidget(lblIlimitsformat[3], 1, 4);
        auto* flag = new QHBoxLayout;
        flag->addWidget(cmdSampleIIIntr);
        flag->addWidget(ShpINt);
        flag->addWidget(MakeLabel({}, QStringLiteral("R0-B2")));
        flag->addWidget(Frame2->ShpIndrd[10]);
        if (!fraLimits) flag->addWidget(MakeLabel({}, QStringLiteral("Status")));
        flag->addStretch();
        // The grid has five columns, 0 to 4, so this row and the pin row below span all five.
        // Without the span the buttons and indicators would widen column 0 and push the limit
        // edits to the right.
        g->addLayout(flag, 2, 0, 1, 5);
        auto* pin = new QHBoxLayout;
        pin->addWidget(cmdSampleInterrupt);
        pin->addWidget(Frame2->ShpIndrd[9]);
        pin->addWidget(ShpINTexternal);
        pin->addWidget(MakeLabel({}, QStringLiteral("Pin 7")));
        pin->addWidget(ChkSampleInt);
        pin->addStretch();
        g->addLayout(pin, 3, 0, 1, 5);
    }

    // Loop On Measurement.
    Frame3 = MakeGroup(QStringLiteral("Frame3"), QStringLiteral("Loop On Measurement"));
    cmdSample = MakeButton(QStringLiteral("cmdSample"), QStringLiteral("Start"));
    cmdEndSampling = MakeButton(QStringLiteral("cmdEndSampling"), QStringLiteral("Stop"),
                                QStringLiteral("Stops the Timed Sampling Operation."));
    cmdAbort = MakeButton(QStringLiteral("cmdAbort"), QStringLiteral("Terminate"),
                          QStringLiteral("Click this button to immediately stop automatic execuition."));
    cmdClearHist = MakeButton(QStringLiteral("cmdClearHist"), QStringLiteral("Clear"));
    txtSampling_Delay = MakeEdit(QStringLiteral("txtSampling_Delay"), QStringLiteral("100"), 50);
    Label9_0 = MakeLabel(QStringLiteral("Label9_0"), QStringLiteral("Integration Time"));
    Label3_0 = MakeLabel(QStringLiteral("Label3_0"), QStringLiteral(" ADC "));
    txtADHex = MakeEdit(QStringLiteral("txtADHex"), QString(), 60);
    txtADDec = MakeEdit(QStringLiteral("txtADDec"), QString(), 60);
    for (int i = 0; i < 3; ++i) {
        txtSampleByte.add(i, MakeEdit(QStringLiteral("txtSampleByte_%1").arg(i), QString(), 30));
        // The three byte edits start hidden but are still given cells in the grid below, so
        // showing one later needs no change of layout. An explicit hide also lasts when the window
        // itself is shown.
        txtSampleByte[i]->setVisible(false);
    }
    lblLoop_Count = MakeLabel(QStringLiteral("lblLoop_Count"), QString());
    // Its size fixed for every count it shows: a label whose size may change has the whole
    // window laid out again on each new text, i.e. on every pass of a run.
    forms::FixWidthFor(lblLoop_Count, {QStringLiteral("-10"), QStringLiteral(" 1000")});
    lblLoop_Count->setFixedHeight(lblLoop_Count->sizeHint().height());
    Label11 = MakeLabel(QStringLiteral("Label11"), QStringLiteral("Captured Readings"));
    {
        auto* g = new QGridLayout(Frame3);
        g->addWidget(cmdSample, 0, 0);
        g->addWidget(cmdEndSampling, 0, 1);
        g->addWidget(cmdAbort, 0, 2);
        // The Clear button has two possible places, here or under the scale buttons in
        // buildLayout, where the same flag is tested the other way round. One of the two tests
        // succeeds for any drawing, so the button is placed once.
        if (!chip_.drawing.clearBesideScale) g->addWidget(cmdClearHist, 0, 3);
        g->addWidget(Label9_0, 1, 0);
        g->addWidget(txtSampling_Delay, 1, 1);
        g->addWidget(Label3_0, 1, 2);
        g->addWidget(txtADHex, 1, 3);
        g->addWidget(txtADDec, 1, 4);
        g->addWidget(Label11, 2, 0);
        g->addWidget(lblLoop_Count, 2, 1);
        for (int i = 0; i < 3; ++i) g->addWidget(txtSampleByte[i], 2, 2 + i);
        if (chip_.drawing.syncDelayInLoopFrame) g->addLayout(sync, 3, 0, 1, 5);
    }

    // Prox-IR hex values and results.
    Frame9 = MakeGroup(QStringLiteral("Frame9"), QString());
    Frame10 = MakeGroup(QStringLiteral("Frame10"), QStringLiteral("Prox && IR "));
    // One array serves two frames. Indexes 0 to 3 are the narrow hex fields of Frame9, two for
    // Prox and two for IR; 4 to 6 are the wide result fields of Frame10.
    for (int i = 0; i < 7; ++i)
        txtProx_IR.add(i, MakeEdit(QStringLiteral("txtProx_IR_%1").arg(i), QString(), i < 4 ? 30 : 60));
    {
        auto* g = new QGridLayout(Frame9);
        g->addWidget(MakeLabel(QStringLiteral("Label21"), QStringLiteral("Prox Hex  ")), 0, 0);
        g->addWidget(txtProx_IR[0], 0, 1);
        g->addWidget(txtProx_IR[1], 0, 2);
        g->addWidget(MakeLabel({}, QStringLiteral("IR  Hex  ")), 1, 0);
        g->addWidget(txtProx_IR[2], 1, 1);
        g->addWidget(txtProx_IR[3], 1, 2);
        auto* r = new QGridLayout(Frame10);
        r->addWidget(MakeLabel(QStringLiteral("Label23"), QStringLiteral("Prox")), 0, 0);
        r->addWidget(MakeLabel({}, QStringLiteral("IR")), 0, 1);
        r->addWidget(MakeLabel({}, QStringLiteral("Prox-IR")), 0, 2);
        // Subtracting 4 turns the array index into a column: 4 lands in column 0 under Prox, 5 in
        // column 1 under IR and 6 in column 2 under Prox-IR.
        for (int i = 4; i < 7; ++i) r->addWidget(txtProx_IR[i], 1, i - 4);
    }

    // Cover glass, where the chip has it.
    if (chip_.coverGlass) {
        Frame12 = MakeGroup(QStringLiteral("Frame12"), QStringLiteral("Cover in place WorkBook"));
        txtRatio_Limit.add(0, MakeEdit(QStringLiteral("txtRatio_Limit_0"), QStringLiteral("70"), 40));
        txtRatio_Limit[0]->setToolTip(QStringLiteral("User Entry, Factor Constant"));
        // Tip i belongs to lblCoverRdgs i, and the loop below runs to 5, so the array and the loop
        // must change together. The labels start empty, and the minimum width and panel frame keep
        // them visible as boxes until a value is shown.
        const char* coverTips[5] = {"Raw ALS AD Count", "Raw IR AD Count", "SQRT (ALS_count/IR_count)",
                                    "Lux_reading = Lux_raw * 70 * SQRT (ALS_count/IR_count)",
                                    "ALS Count / Gain (1,4,16,64)"};
        for (int i = 0; i < 5; ++i) {
            lblCoverRdgs.add(i, MakeLabel(QStringLiteral("lblCoverRdgs_%1").arg(i), QString()));
            lblCoverRdgs[i]->setToolTip(QString::fromLatin1(coverTips[i]));
            lblCoverRdgs[i]->setMinimumWidth(50);
            lblCoverRdgs[i]->setFrameShape(QFrame::Panel);
        }
        lblCoverlimits = MakeLabel(QStringLiteral("lblCoverlimits"),
                                   QStringLiteral("Lux_Rdg = Lux_raw *  XX   * SQRT (ALS Cnt / IR_Cnt)"));
        {
            auto* g = new QGridLayout(Frame12);
            g->addWidget(lblCoverlimits, 0, 0, 1, 5);
            for (int i = 0; i < 5; ++i) g->addWidget(lblCoverRdgs[i], 1, i);
            g->addWidget(txtRatio_Limit[0], 2, 0);
        }
        Frame12->setVisible(false);
    }

    // Automatic range trip levels.
    Frame14 = MakeGroup(QStringLiteral("Frame14"), QStringLiteral("Auto-Gain Switch%"));
    // Index 0 is the level for going up a gain step and index 1 the one for going down, as the
    // labels placed beside them say. The starting texts are written as fractions, .90 and .20,
    // although the captions carry a percent sign.
    txtGainTrip.add(0, MakeEdit(QStringLiteral("txtGainTrip_0"), QStringLiteral(".90"), 40));
    txtGainTrip.add(1, MakeEdit(QStringLiteral("txtGainTrip_1"), QStringLiteral(".20"), 40));
    {
        auto* l = new QHBoxLayout(Frame14);
        l->addWidget(MakeLabel(QStringLiteral("Label32"), QStringLiteral("UpGain%")));
        l->addWidget(txtGainTrip[0]);
        l->addWidget(MakeLabel(QStringLiteral("Label33"), QStringLiteral("DnGain%")));
        l->addWidget(txtGainTrip[1]);
    }
    Frame14->setVisible(false);

    // Readings.
    Label16 = MakeLabel(QStringLiteral("Label16"), QStringLiteral("ADC Reading"));
    txtReading = MakeEdit(QStringLiteral("txtReading"), QString(), 70);
    txtReading2 = MakeEdit(QStringLiteral("txtReading2"), QString(), 70);
    txtReading3 = MakeEdit(QStringLiteral("txtReading3"), QString(), 70);
    Label17 = MakeLabel(QStringLiteral("Label17"), QStringLiteral("Counter"));
    Label36 = MakeLabel(QStringLiteral("Label36"), chip_.drawing.rawCountCaption);
    txtADCRaw = MakeEdit(QStringLiteral("txtADCRaw"), QString(), 70);
    FrmMeasureDetails = MakeGroup(QStringLiteral("FrmMeasureDetails"), QString());
    // Each statistics row owns two edits: row r uses indexes 2r and 2r + 1. With 3 rows the loop
    // makes indexes 0 to 5, and the last row, r = 2, takes 4 and 5.
    for (int i = 0; i < 2 * chip_.drawing.statisticsRows; ++i)
        txtADMax.add(i, MakeEdit(QStringLiteral("txtADMax_%1").arg(i), QString(), 60));
    {
        auto* g = new QGridLayout(FrmMeasureDetails);
        // There are four row captions, so statisticsRows must not be above 4; a larger value would
        // read past the end of this array. With fewer rows the last captions are simply not used.
        const char* names[4] = {"AD Maximum:", "AD Minimum:", "Every 25 Rdgs:", "Intr High Low:"};
        for (int r = 0; r < chip_.drawing.statisticsRows; ++r) {
            g->addWidget(MakeLabel({}, QString::fromLatin1(names[r])), r, 0);
            g->addWidget(txtADMax[2 * r], r, 1);
            g->addWidget(txtADMax[2 * r + 1], r, 2);
        }
    }
    Label18 = MakeLabel(QStringLiteral("Label18"), QString());
    lblRange = MakeLabel(QStringLiteral("lblRange"), QStringLiteral("Range Change"));

    // Chart.
    Chart = new ChartPanel(this);
    // These members are second names for widgets the chart panel has made, not new ones. The same
    // holds for ShpInd[3] below, which is the chart's ShpInd3: changing it through either name
    // changes the same shape.
    Picture1 = Chart->Picture1;
    Picture2 = Chart->Picture2;
    ShpInd.add(3, Chart->ShpInd3);
    // Takes the interval edit from the chart panel, so it has to come after the panel is created.
    buildGraphTimingFrame(Chart->txtInterval);
    frmGraph = MakeGroup(QStringLiteral("frmGraph"), QStringLiteral("Graph Option Select"));
    AddCaptionOptions(OptGraph, QStringLiteral("OptGraph"), {{0, "Count"}}, frmGraph,
                      new QHBoxLayout(frmGraph));
    cmdCollectData =
        MakeButton(QStringLiteral("cmdCollectData"), QStringLiteral("Collect / Graph Real Time Data"));
    cmdStopData = MakeButton(QStringLiteral("cmdStopData"), QStringLiteral("Stop  Data Acquisition"));
    // Stop starts hidden because no run is active yet. buildLayout puts it beside the collect
    // button and has it keep its room, so showing it later moves nothing.
    cmdStopData->setVisible(false);
    cmdIntr1 = MakeButton(QStringLiteral("cmdIntr1"), QStringLiteral("Interrupt Batch"));
    // Hands the chart a callback that starts a collection, together with the two run buttons and
    // Label18. All of them must have been created by now, since the chart is given the pointers as
    // they are at this moment.
    Chart->setHost({[this] { cmdCollectData_Click(); }, cmdCollectData, cmdStopData, Label18});

    // Measurement file.
    frmDataRecord = MakeGroup(QStringLiteral("frmDataRecord"), QStringLiteral("Save Measurements to File"));
    txtFilePath = MakeEdit(QStringLiteral("txtFilePath"), QString(), 260);
    chkAppend = new forms::CheckBox(QStringLiteral("Append"));
    chkAppend->setObjectName(QStringLiteral("chkAppend"));
    cmdBrowse = MakeButton(QStringLiteral("cmdBrowse"), QStringLiteral("Browse"));
    cmdStartRec = MakeButton(QStringLiteral("cmdStartRec"), QStringLiteral("Write to Disk"));
    {
        auto* g = new QGridLayout(frmDataRecord);
        g->addWidget(txtFilePath, 0, 0, 1, 3);
        g->addWidget(chkAppend, 1, 0);
        g->addWidget(cmdBrowse, 1, 1);
        g->addWidget(cmdStartRec, 1, 2);
    }

    // Communication test and cover mode.
    buildCommTestFrame();
    if (chip_.coverGlass) {
        ChkCover = new forms::CheckBox(QStringLiteral("Cover in place Mode"));
        ChkCover->setObjectName(QStringLiteral("ChkCover"));
    }

    // Needs cmdAbort, so it comes after the loop frame. The three timers must be in place before
    // wireHandlers connects to their ticks.
    makeLoopTimers(TmrSample, TimerIPol, Tmr_Integration, cmdAbort);

    // The layout's selections (no handler runs for them).
    OptMeasure.setValue(0, true);
    OptExtTime.setValue(0, true);
    OptMeasMode.setValue(0, true);
    optINTP.setValue(0, true);
    OptIRMode.setValue(0, true);
    OptMFreq.setValue(0, true);
    OptPSrc.setValue(0, true);
    // This is the one selection that starts at index 1 instead of 0. The compact view hides
    // OptITime 2 and 3, so the starting choice is a button that view does not hide.
    OptITime.setValue(1, true);
    OptGain.setValue(0, true);
    OptGainMode.setValue(0, true);
    OptIRDRMode.setValue(0, true);
    OptGraph.setValue(0, true);
    OptTimeBase.setValue(0, true);
}

// Called for chips with a prox offset, once the main layout is done. It adds its frame to the end
// of the one that holds the converter controls, and runs before applyStoredStates so that the
// chip's stored lists can name these controls too.
void MultiFunctionWindow::buildProxOffsetFrame() {
    frmProxOffset = MakeGroup(QStringLiteral("frmProxOffset"), QStringLiteral("Prox Offset"));
    ChkSubract = new forms::CheckBox(QStringLiteral("Subtract"), frmProxOffset);
    ChkSubract->setObjectName(QStringLiteral("ChkSubract"));
    ChkSubract->setToolTip(QStringLiteral("Check to Enable Offset Subtraction"));
    lblOffset = MakeLabel(QStringLiteral("lblOffset"), QStringLiteral("8888"));
    lblOffset->setToolTip(QStringLiteral("Double Click to Edit Offset Constants."));
    lblOffset->setFrameShape(QFrame::Panel);
    lblOffset->setMinimumWidth(40);
    auto* l = new QHBoxLayout(frmProxOffset);
    l->addWidget(ChkSubract);
    l->addWidget(lblOffset);
    // The cast accepts a horizontal or a vertical box and gives null for any other layout, or for
    // none. In that case the frame is not placed, so frmadccontrol has to keep a box layout for
    // chips with a prox offset.
    if (auto* box = qobject_cast<QBoxLayout*>(frmadccontrol->layout())) box->addWidget(frmProxOffset);
}

// Puts the controls into one body widget and returns it without a parent; the constructor passes
// it on as the scrolling content. It expects buildControls to have run, and it tests for null the
// controls that some chips lack. The widths are settled at the end, when the controls are in
// place.
QWidget* MultiFunctionWindow::buildLayout() {
    auto* body = new QWidget;
    auto* cols = new QHBoxLayout(body);
    cols->setContentsMargins(0, 0, 0, 0);

    // Three columns: the options, the registers with the developer's tools, the chart with the
    // collection. The full view's extra option frames go beside the register tools, where
    // the middle column has room, so that no column is taller than the chart's.
    auto* left = new QVBoxLayout;
    // A twip is 1/1440 inch, so at 96 pixels to the inch 15 twips make one pixel: 1395 / 15 = 93
    // and 315 / 15 = 21. When the flag is not set, the label goes into the status row at the
    // bottom right, at its natural size.
    if (chip_.drawing.viewLabelTopLeft) {
        // 1395 x 315 twips.
        Label13->setFixedSize(93, 21);
        left->addWidget(Label13);
    }
    {
        auto* l = new QVBoxLayout(Frame1);
        l->addWidget(frmMeasure);
        l->addWidget(frItime);
        auto* modes = new QHBoxLayout;
        modes->addWidget(Frame13);
        modes->addWidget(Frame15);
        l->addLayout(modes);
        layDriverFrame();
    }
    left->addWidget(Frame1);
    left->addWidget(frmadccontrol);
    left->addWidget(fraINT);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(frmMode);
    if (ChkCover) modeRow->addWidget(ChkCover);
    left->addLayout(modeRow);
    // The options show these two in either view; under the options the compact view has room
    // for them, where a middle column would push the chart out of the window.
    left->addWidget(Frame14);
    left->addWidget(Frame10);
    left->addStretch(1);

    auto* middle = new QVBoxLayout;
    middle->addWidget(Frame2);
    auto* devRow = new QHBoxLayout;
    devRow->addWidget(FrmDevice);
    devRow->addWidget(Frame11);
    middle->addLayout(devRow);
    auto* timingRow = new QHBoxLayout;
    timingRow->addWidget(Frame5);
    timingRow->addWidget(Frame4);
    timingRow->addWidget(Frame8);
    middle->addLayout(timingRow);
    middle->addWidget(Frame3);
    middle->addWidget(Frame9);
    middle->addStretch(1);

    auto* right = new QVBoxLayout;
    // The chart panel itself is not added to a layout. Its picture, edits and buttons are placed
    // one by one, which lets the window mix its own controls, such as Clear, into the chart's
    // rows.
    right->addWidget(Picture2);
    {
        auto* scale = new QGridLayout;
        scale->addWidget(MakeLabel({}, QStringLiteral("Scale Max")), 0, 0);
        scale->addWidget(Chart->txtScale, 0, 1);
        scale->addWidget(MakeLabel({}, QStringLiteral("Scale Min")), 1, 0);
        scale->addWidget(Chart->txtScaleMin, 1, 1);
        scale->addWidget(Chart->txtScale2, 0, 2);
        scale->addWidget(Chart->txtScaleMin2, 1, 2);
        scale->addWidget(Chart->cmdScale, 0, 3);
        scale->addWidget(Chart->cmdAutoScale, 1, 3);
        scale->addWidget(Chart->chkAutoAuto, 0, 4);
        scale->addWidget(Chart->ShpInd3, 1, 4);
        scale->addWidget(Chart->cmdSaveScreen, 0, 5);
        scale->addWidget(Chart->cmdRestoreScreen, 1, 5);
        scale->addWidget(Chart->cmdDrawTrace, 0, 6);
        scale->addWidget(Chart->cmdWaveformINit, 1, 6);
        // Column 3 already holds the two scale buttons in rows 0 and 1, so Clear lands directly
        // below them.
        if (chip_.drawing.clearBesideScale) scale->addWidget(cmdClearHist, 2, 3);
        right->addLayout(scale);
    }
    {
        auto* readings = new QGridLayout;
        readings->addWidget(Label16, 0, 0);
        readings->addWidget(txtReading, 0, 1);
        readings->addWidget(Label36, 0, 2);
        readings->addWidget(txtADCRaw, 0, 3);
        readings->addWidget(Label17, 1, 0);
        readings->addWidget(txtReading2, 1, 1);
        readings->addWidget(txtReading3, 1, 2);
        right->addLayout(readings);
    }
    // When fraLimits is null the limit controls already sit inside fraINT in the left column, and
    // nothing is left to place here.
    if (fraLimits) right->addWidget(fraLimits);
    // The collection's controls change captions and trade places while a run lasts: each has
    // room for its longest text and keeps its room while hidden, so nothing moves under the
    // pointer when a run starts or ends.
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(cmdCollectData);
    runRow->addWidget(cmdStopData);
    runRow->addStretch(1);
    right->addLayout(runRow);
    auto* run = new QHBoxLayout;
    run->addWidget(FrmMeasureDetails);
    if (Frame12) run->addWidget(Frame12);
    run->addStretch(1);
    right->addLayout(run);
    right->addWidget(Label18);
    right->addWidget(lblRange);
    auto* timing = new QHBoxLayout;
    timing->addWidget(frmTimeBase);
    timing->addWidget(frmGraph);
    right->addLayout(timing);
    right->addWidget(frmDataRecord);
    auto* status = new QHBoxLayout;
    status->addWidget(ShpAttach);
    status->addWidget(MakeLabel({}, QStringLiteral("USB Attach")));
    status->addWidget(ShpHandleStatus);
    if (!chip_.drawing.viewLabelTopLeft) status->addWidget(Label13);
    status->addStretch();
    status->addWidget(cmdIntr1);
    status->addWidget(Command4);
    right->addLayout(status);
    right->addStretch(1);

    // The three columns were built without a parent. Adding them to the body's layout is what
    // makes the body the parent of the widgets they hold, so a column left out here would leave
    // its controls outside the window.
    cols->addLayout(left);
    cols->addLayout(middle);
    cols->addLayout(right);
    FixRunCaptionWidths(cmdCollectData, Label18);
    // The texts in these lists are those the label may show later. Whoever gives one of these
    // labels a longer caption has to add it here too, or it may be cut off at the fixed width.
    forms::FixWidthFor(lblRange, {QStringLiteral("Range Change"),
                                  QStringLiteral("Over Range Detected... Sensitivity set to : 64000")});
    forms::FixWidthFor(Label3_0,
                       {QStringLiteral(" ADC "), QStringLiteral("Time Base"), QStringLiteral("TB")});
    forms::FixWidthFor(Label9_0,
                       {QStringLiteral("Integration Time"), QStringLiteral("Delay Command to Sample"),
                        QStringLiteral("Delay Between Samples")});
    // Controls a run, an operation or the communication test shows and hides keep their room,
    // so nothing beside them moves.
    KeepRoomWhenHidden({cmdStopData, Command4, lblRange, Chart->cmdSaveScreen, Chart->cmdRestoreScreen,
                        Chart->ShpInd3, ShpInd[3], cmdSample, cmdEndSampling, cmdAbort, txtADHex, LblCommTest,
                        Label36, txtADCRaw, fraINT, ChkEOC1[0], txtSync1Delay[0]});
    NarrowFrameMargins(body, Frame2);
    return body;
}

// Connects the controls to the handler methods. It runs once, at the end of the constructor: a
// second call would add a second set of connections, and Qt would then run each handler twice for
// one click.
void MultiFunctionWindow::wireHandlers() {
    // The panel reports its events through four callbacks, each with the index of the register
    // concerned: write, read, key press and loss of focus. The key is passed by reference, so
    // txtRegHex_KeyPress can change it for the caller.
    Frame2->setHandlers({[this](int i) { cmdWrtReg_Click(i); }, [this](int i) { cmdRDReg_Click(i); },
                         [this](int i, int& k) { txtRegHex_KeyPress(i, k); },
                         [this](int i) { txtRegHex_LostFocus(i); }});
    connect(&OptMeasure, &forms::OptionArray::Click, this, [this](int i) { OptMeasure_Click(i); });
    // Clicks arrive through one signal of the array that carries the index, but focus is watched
    // on each button separately. The index is captured by value because the loop variable is gone
    // when the event comes. Indexes() is used since a chip's operations need not be numbered
    // without gaps.
    for (int i : OptMeasure.Indexes()) OnGotFocus(OptMeasure[i], [this, i] { OptMeasure_GotFocus(i); });
    connect(&OptExtTime, &forms::OptionArray::Click, this, [this](int i) { OptExtTime_Click(i); });
    connect(&OptMeasMode, &forms::OptionArray::Click, this, [this](int i) { OptMeasMode_Click(i); });
    connect(&optINTP, &forms::OptionArray::Click, this, [this](int i) { optINTP_Click(i); });
    connect(&OptIRMode, &forms::OptionArray::Click, this, [this](int i) { OptIRMode_Click(i); });
    connect(&OptMFreq, &forms::OptionArray::Click, this, [this](int i) { OptMFreq_Click(i); });
    connect(&OptPSrc, &forms::OptionArray::Click, this, [this](int i) { OptPSrc_Click(i); });
    connect(&OptITime, &forms::OptionArray::Click, this, [this](int i) { OptITime_Click(i); });
    connect(&OptGain, &forms::OptionArray::Click, this, [this](int i) { OptGain_Click(i); });
    connect(&OptGainMode, &forms::OptionArray::Click, this, [this](int i) { OptGainMode_Click(i); });
    connect(&OptIRDRMode, &forms::OptionArray::Click, this, [this](int i) { OptIRDRMode_Click(i); });
    connect(&OptGraph, &forms::OptionArray::Click, this, [this](int i) { OptGraph_Click(i); });
    connect(&OptTimeBase, &forms::OptionArray::Click, this, [this](int i) { OptTimeBase_Click(i); });
    connect(&OptMode, &forms::OptionArray::Click, this, [this](int i) { OptMode_Click(i); });
    // Both controls exist under this same flag alone. Without the test the connections would be
    // tried on null pointers, which Qt rejects with a warning.
    if (chip_.coverGlass) {
        connect(ChkCover, &forms::CheckBox::Click, this, [this] { ChkCover_Click(); });
        connect(cmdALS_IR, &QPushButton::clicked, this, [this] { cmdALS_IR_Click(); });
    }
    // Takes the whole window and not single buttons. Before adding a connect for a register button
    // to this method, check that it is not wired through this call: Qt runs a handler once for
    // every connection.
    WirePairedRegisterButtons(*this);

    connect(cmdReadILimits, &QPushButton::clicked, this, [this] { cmdReadILimits_Click(); });
    connect(cmdWrtILimits, &QPushButton::clicked, this, [this] { cmdWrtILimits_Click(); });
    connect(cmdSampleIIIntr, &QPushButton::clicked, this, [this] { cmdSampleIIIntr_Click(); });
    connect(cmdSampleInterrupt, &QPushButton::clicked, this, [this] { cmdSampleInterrupt_Click(); });

    WirePairedRunButtons(*this);
    connect(cmdClearHist, &QPushButton::clicked, this, [this] { cmdClearHist_Click(); });
    connect(cmdIntr1, &QPushButton::clicked, this, [this] { cmdIntr1_Click(); });
    connect(cmdStartRec, &QPushButton::clicked, this, [this] { cmdStartRec_Click(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    // The timers do their work through these ticks, so a timer started before this point would
    // tick with no handler attached.
    connect(TmrSample, &forms::Timer::Tick, this, [this] { TmrSample_Timer(); });
    connect(TimerIPol, &forms::Timer::Tick, this, [this] { TimerIPol_Timer(); });
    connect(Tmr_Integration, &forms::Timer::Tick, this, [this] { Tmr_Integration_Timer(); });
}

// Asks for the address in its read form on every call and keeps no copy, so a change of the
// address takes effect at the next use.
uint8_t MultiFunctionWindow::readAddr() const {
    return AddressByte(Addr::Read);
}

// Displays the value held in RegShadow and does not read the device, so the shadow has to be
// updated before this is called. The same index picks the shadow entry and the panel's field, and
// it is not checked here; the caller must pass a register that both have.
void MultiFunctionWindow::showRegister(int r) {
    Frame2->ShowRegister(r, PanelState().RegShadow[r]);
}

}  // namespace panels::mf
