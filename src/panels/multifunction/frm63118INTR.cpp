/*
 * Builds the interrupt test window and runs its two-case test on top of the TSR63118 window's
 * controls. Readings travel as text: recordReading triggers one in the other window and copies the
 * result into a label, and the test later reads that label back as a number. The pin state travels
 * through the shared PanelState().IntPinAsserted, which the test polls after each sample. A run
 * starts in cmdRunCase1_Click, which takes the link, passes through runCases, and finishes in
 * endNormally or endAborted, both of which give the link back.
 */
#include "panels/multifunction/frm63118INTR.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/tool_windows.h"
#include "panels/common/window_handlers.h"
#include "panels/multifunction/frmTSR63118.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/widgets.h"

namespace {

// Indexes into the TSR63118 window's OptMeasure options; recordReading selects the operation by
// them.
constexpr int kProxContinuous = 7;
constexpr int kAlsContinuous = 5;

// A number box of the window's one width.
forms::TextBox* editBox(const QString& name, const QString& text, const QString& tip = {}) {
    return forms::MakeEdit(name, text, 60, tip);
}

// A value box: a framed label that shows a recorded number.
QLabel* valueLabel(const QString& name, const QString& caption, const QString& tip = {}) {
    QLabel* l = forms::MakeLabel(name, caption, tip);
    l->setFrameShape(QFrame::Panel);
    l->setMinimumWidth(56);
    l->setMaximumWidth(90);
    return l;
}

// Boxes and result labels are both read through this, because the test keeps its readings in
// labels and not in variables.
double valueOf(const QString& text) {
    return forms::Val(text);
}

// The test runs inside a click handler, so Abort and window close can only set CaseTestAbort when
// events get a turn. The wait loops in runCases therefore call this on each pass.
void yield(int n = 1) {
    panels::Messages(n);
}

}  // namespace

// Creates the controls frame by frame, lays them out, makes the default selection and only then
// connects the signals. The numbers in the boxes are starting values; nothing is sent to the chip
// from here.
frm63118INTR::frm63118INTR() {
    setWindowTitle(QStringLiteral("TSR63118 Interrupt Development"));

    // Case 1: Setting Threshold.
    Frame1 = forms::MakeGroup(QStringLiteral("Frame1"), QStringLiteral("Case 1: Setting Threshold"));
    txtIHigh = editBox(QStringLiteral("txtIHigh"), QStringLiteral("25000"),
                       QStringLiteral("High Proximity Threshold"));
    txtILow =
        editBox(QStringLiteral("txtILow"), QStringLiteral("1499"), QStringLiteral("Low Proximity Threshold"));
    txtLuxThreshold = editBox(QStringLiteral("txtLuxThreshold"), QStringLiteral("1000"));
    cmdWriteLimits = forms::MakeButton(QStringLiteral("cmdWriteLimits"), QStringLiteral("Write Limits"));
    {
        auto* g = new QGridLayout(Frame1);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("High")), 0, 0);
        g->addWidget(txtIHigh, 0, 1);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Low")), 1, 0);
        g->addWidget(txtILow, 1, 1);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("ALS Too Low Limit")), 2, 0);
        g->addWidget(txtLuxThreshold, 2, 1);
        g->addWidget(cmdWriteLimits, 3, 0, 1, 2);
    }

    // Measurements: Register Save Values.
    Frame2 = forms::MakeGroup(QStringLiteral("Frame2"), QStringLiteral("Measurements: Register Save Values"));
    {
        auto* g = new QGridLayout(Frame2);
        for (int i = 0; i < 3; ++i) {
            cmdRecordLux.add(i, forms::MakeButton(QStringLiteral("cmdRecordLux_%1").arg(i),
                                                  QStringLiteral("Record Lux%1").arg(i + 1)));
            lblLux1.add(i, valueLabel(QStringLiteral("lblLux1_%1").arg(i), QStringLiteral("000000")));
            mcdRecordProx.add(i, forms::MakeButton(QStringLiteral("mcdRecordProx_%1").arg(i),
                                                   QStringLiteral("Record Prox%1").arg(i + 1)));
            Label2.add(i, valueLabel(QStringLiteral("Label2_%1").arg(i), QStringLiteral("00000")));
            g->addWidget(cmdRecordLux[i], i, 0);
            g->addWidget(lblLux1[i], i, 1);
            g->addWidget(mcdRecordProx[i], i, 2);
            g->addWidget(Label2[i], i, 3);
        }
    }

    // Interrupt Status.
    Frame3 = forms::MakeGroup(QStringLiteral("Frame3"), QStringLiteral("Interrupt Status"));
    cmdSampleII = forms::MakeButton(QStringLiteral("cmdSampleII"), QStringLiteral("Sample"));
    cmdClearIntr = forms::MakeButton(QStringLiteral("cmdClearIntr"), QStringLiteral("Clear Interrupt"));
    // Index 10 shares the array with the step lamps 0 to 5, which are added with Frame5 below. The
    // gap keeps the pin sample lamp out of the loops that repaint the steps.
    ShpIndrd.add(10, forms::MakeShape(QStringLiteral("ShpIndrd_10")));
    ShpINTexternal = forms::MakeShape(QStringLiteral("ShpINTexternal"));
    {
        auto* g = new QGridLayout(Frame3);
        g->addWidget(cmdSampleII, 0, 0);
        g->addWidget(cmdClearIntr, 0, 1);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Sample     Status")), 1, 0);
        auto* shapes = new QHBoxLayout;
        shapes->addWidget(ShpIndrd[10]);
        shapes->addWidget(ShpINTexternal);
        shapes->addStretch();
        g->addLayout(shapes, 1, 1);
    }

    // Resolution / Time Base.
    Frame4 = forms::MakeGroup(QStringLiteral("Frame4"), QStringLiteral("Resolution / Time Base"));
    {
        auto* l = new QHBoxLayout(Frame4);
        const char* captions[2] = {"16 Bit", "12 Bit"};
        for (int i = 0; i < 2; ++i) {
            auto* b = new forms::OptionButton(QString::fromLatin1(captions[i]), Frame4);
            b->setObjectName(QStringLiteral("OptResolution_%1").arg(i));
            OptResolution.add(i, b);
            l->addWidget(b);
        }
    }

    // Calculate Case.
    Frame5 = forms::MakeGroup(QStringLiteral("Frame5"), QStringLiteral("Calculate Case"));
    cmdRunCase1 = forms::MakeButton(QStringLiteral("cmdRunCase1"), QStringLiteral("Execute"),
                                    QStringLiteral("Click Here to start Interrupt Sequence"));
    cmdAbort1 = forms::MakeButton(QStringLiteral("cmdAbort1"), QStringLiteral("Abort"),
                                  QStringLiteral("Stops Execution of Interrupt Sequence"));
    lblMessage = forms::MakeLabel(QStringLiteral("lblMessage"), QString());
    const char* steps[6] = {"Wait for High Interrupt, Then Record  ALS @ 0 mm:",  "High Interrupt Cleared",
                            "Wait for Low Interrupt, Then Record ALS @ Low Int:", "Received Interrupt Low ",
                            "Case2 Solution 1 Detect (ALS@ 0mm > User Limit)",    "Case2 Solution 2 Detect"};
    const char* luxTips[2] = {"Recorded ALS at High Threshold", "Recorded ALS at LowThreshold"};
    const char* proxTips[2] = {"Recorded Proximity at High Threshold", "Recorded Proximity at LowThreshold"};
    for (int i = 0; i < 2; ++i) {
        lblRecordedLux.add(i, valueLabel(QStringLiteral("lblRecordedLux_%1").arg(i), QStringLiteral("000000"),
                                         QString::fromLatin1(luxTips[i])));
        lblProx.add(i, valueLabel(QStringLiteral("lblProx_%1").arg(i), QStringLiteral("0000"),
                                  QString::fromLatin1(proxTips[i])));
    }
    {
        auto* g = new QGridLayout(Frame5);
        auto* run = new QHBoxLayout;
        run->addWidget(cmdRunCase1);
        run->addWidget(cmdAbort1);
        run->addWidget(lblMessage, 1);
        g->addLayout(run, 0, 0, 1, 5);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("High Interrupt Readings")), 1, 2);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Low Interrupt  Readings")), 1, 3);
        // Step i sits on grid row 2 + i, so the value labels placed after this loop must follow
        // the same offset: the light at the low interrupt belongs to step 2 and goes on row 4,
        // with its proximity one row below.
        for (int i = 0; i < 6; ++i) {
            ShpIndrd.add(i, forms::MakeShape(QStringLiteral("ShpIndrd_%1").arg(i)));
            Label4.add(i,
                       forms::MakeLabel(QStringLiteral("Label4_%1").arg(i), QString::fromLatin1(steps[i])));
            g->addWidget(ShpIndrd[i], 2 + i, 0);
            g->addWidget(Label4[i], 2 + i, 1);
        }
        g->addWidget(lblRecordedLux[0], 2, 2);
        g->addWidget(lblRecordedLux[1], 4, 3);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Prox.")), 3, 1, Qt::AlignRight);
        g->addWidget(lblProx[0], 3, 2);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Prox.")), 5, 1, Qt::AlignRight);
        g->addWidget(lblProx[1], 5, 3);
    }

    // Case 2 Parameters.
    Frame6 = forms::MakeGroup(QStringLiteral("Frame6"), QStringLiteral("Case 2 Parameters"));
    txtCase2Sol1Lux = editBox(QStringLiteral("txtCase2Sol1Lux"), QStringLiteral("400"));
    txtDeltaTime = editBox(QStringLiteral("txtDeltaTime"), QStringLiteral("400"));
    txtDeltaADC = editBox(QStringLiteral("txtDeltaADC"), QStringLiteral("100"));
    const char* compare[4] = {"ALS<X", "ALS>X", "Slope <X", "Slope > X"};
    {
        auto* g = new QGridLayout(Frame6);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Min ALS at 0mm")), 0, 0);
        g->addWidget(txtCase2Sol1Lux, 0, 1);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("User Delta Time mSec")), 1, 0);
        g->addWidget(txtDeltaTime, 1, 1);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("User Delta  Prox ADC")), 2, 0);
        g->addWidget(txtDeltaADC, 2, 1);
        for (int i = 0; i < 4; ++i) {
            ShpALSCompare.add(i, forms::MakeShape(QStringLiteral("ShpALSCompare_%1").arg(i)));
            Label8.add(i,
                       forms::MakeLabel(QStringLiteral("Label8_%1").arg(i), QString::fromLatin1(compare[i])));
            auto* row = new QHBoxLayout;
            row->addWidget(ShpALSCompare[i]);
            row->addWidget(Label8[i]);
            row->addStretch();
            g->addLayout(row, i, 2);
        }
        g->addWidget(forms::MakeLabel({}, QStringLiteral("ALS @ 0mm  |  User Limit")), 4, 0, 1, 2);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("ALS @ 0mm   | ALS @ Low Int")), 4, 2, 1, 2);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Prox @ Low Intr |  Prox After Delay")), 6, 0, 1, 2);
        g->addWidget(forms::MakeLabel({}, QStringLiteral("Measured Delta Prox |  User Delta Prox  ADC")), 6,
                     2, 1, 2);
        // Both rows of four sit under captions that span two columns each, so the index decides
        // the meaning: in lblCase21, 0 and 1 are the light at 0 mm and the user limit, 2 and 3 the
        // light at 0 mm and at the low interrupt. runCases fills them by these positions.
        for (int i = 0; i < 4; ++i) {
            lblCase21.add(i, valueLabel(QStringLiteral("lblCase21_%1").arg(i), QString()));
            lblCase22_Delta.add(i, valueLabel(QStringLiteral("lblCase22_Delta_%1").arg(i), QString()));
            g->addWidget(lblCase21[i], 5, i);
            g->addWidget(lblCase22_Delta[i], 7, i);
        }
    }

    auto* body = new QWidget;
    auto* cols = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    left->addWidget(Frame1);
    left->addWidget(Frame2);
    left->addWidget(Frame3);
    left->addWidget(Frame4);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(Frame5);
    right->addWidget(Frame6);
    right->addStretch();
    cols->addLayout(left);
    cols->addLayout(right);
    forms::SetScrollingContent(this, body);

    // The layout's selection (no handler runs for it).
    OptResolution.setValue(1, true);

    // Connecting comes after the default selection above, so that building the window does not
    // push a resolution into the TSR63118 window.
    connect(cmdWriteLimits, &QPushButton::clicked, this, [this] { cmdWriteLimits_Click(); });
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value, so each button keeps its own row after the loop has
        // moved on.
        connect(cmdRecordLux[i], &QPushButton::clicked, this, [this, i] { cmdRecordLux_Click(i); });
        connect(mcdRecordProx[i], &QPushButton::clicked, this, [this, i] { mcdRecordProx_Click(i); });
    }
    connect(cmdSampleII, &QPushButton::clicked, this, [this] { cmdSampleII_Click(); });
    connect(cmdClearIntr, &QPushButton::clicked, this, [this] { cmdClearIntr_Click(); });
    connect(&OptResolution, &forms::OptionArray::Click, this, [this](int i) { OptResolution_Click(i); });
    connect(cmdRunCase1, &QPushButton::clicked, this, [this] { cmdRunCase1_Click(); });
    connect(cmdAbort1, &QPushButton::clicked, this, [this] { cmdAbort1_Click(); });
}

frmTSR63118& frm63118INTR::tsr() {
    // Whichever window opened this one, the TSR63118 window is the one driven; a first
    // reference builds it hidden and runs its load.
    return frmTSR63118::Default();
}

// Takes over the resolution already chosen in the TSR63118 window. LoadInProgress makes
// OptResolution_Click return early meanwhile; without it the copied value would be sent straight
// back and run that window's handler.
void frm63118INTR::Form_Load() {
    LoadInProgress = true;
    // At 8 or 4 bits the layout's choice stays.
    if (tsr().OptITime.Value(0)) OptResolution.setValue(0, true);
    if (tsr().OptITime.Value(1)) OptResolution.setValue(1, true);
    LoadInProgress = false;
}

// Leaves cancel alone, so the close is not refused here. A running test sees the flag at the next
// check in one of its wait loops and ends through endAborted.
void frm63118INTR::Form_Unload(bool& cancel) {
    (void)cancel;
    CaseTestAbort = true;
}

// Passes the user's choice on to the TSR63118 window, where the same index stands for the same
// option. During Form_Load the value comes the other way, so nothing is sent.
void frm63118INTR::OptResolution_Click(int Index) {
    if (LoadInProgress) return;
    // The selection runs the TSR63118 window's handler when it changes; the call follows anyway.
    tsr().OptITime.setValue(Index, true);
    tsr().OptITime_Click(Index);
}

// Copies both thresholds before the write, then reads the limits back through the TSR63118 window.
// The test does not write limits itself but judges its readings by this window's txtILow, so run
// this after changing the box to keep chip and test on the same numbers.
void frm63118INTR::cmdWriteLimits_Click() {
    tsr().txtIHigh->setText(txtIHigh->text());
    tsr().txtILow->setText(txtILow->text());
    yield();
    tsr().cmdWrtILimits_Click();
    yield();
    tsr().cmdReadILimits_Click();
    yield();
}

// Takes a reading through the TSR63118 window and leaves its text in the given label. The
// operation is switched only when another one is selected, so repeated readings of one kind do not
// run the mode change again.
void frm63118INTR::recordReading(int operation, QLabel* into) {
    if (!tsr().OptMeasure.Value(operation)) {
        tsr().OptMeasure.setValue(operation, true);
        yield();
        tsr().OptMeasure_Click(operation);
        yield();
    }
    // The count is shared panel state and is not put back afterwards, so it remains 1 for whoever
    // uses it next.
    panels::PanelState().SampleCount = 1;
    tsr().Record_Triggered_Light_Count();
    into->setText(tsr().txtADDec->text());
}

// An index without a label is ignored; otherwise the reading overwrites the one held in that row.
void frm63118INTR::cmdRecordLux_Click(int Index) {
    if (QLabel* l = lblLux1[Index]) recordReading(kAlsContinuous, l);
}

void frm63118INTR::mcdRecordProx_Click(int Index) {
    if (QLabel* l = Label2[Index]) recordReading(kProxContinuous, l);
}

// Samples the pin and shows the result. The wait loops in runCases call this and then test
// PanelState().IntPinAsserted, so the flag has to be refreshed along this path or they would not
// end by themselves.
void frm63118INTR::cmdSampleII_Click() {
    panels::ShowInterruptPin(ShpINTexternal, tsr().Sample_PortB());
    panels::Blink(ShpIndrd[10]);
    yield();
}

// Samples again right after the clear, so that the lamp and the pin flag show the state after it.
// The clearing loop of case 2 relies on this to see the pin released.
void frm63118INTR::cmdClearIntr_Click() {
    tsr().cmdSampleIIIntr_Click();
    yield();
    cmdSampleII_Click();
    yield();
}

// Only raises the flag; the test stops at its next check inside a wait loop, not in the middle of
// a reading or a delay.
void frm63118INTR::cmdAbort1_Click() {
    CaseTestAbort = true;
    yield();
}

// Clears the old results, takes the link, runs the cases and hands over to one of the two end
// procedures. Each of them must release what is taken here: the connection, KeepConnected and the
// hidden Execute button.
void frm63118INTR::cmdRunCase1_Click() {
    using panels::ColorOff;
    using panels::Paint;
    // The test holds the link: an Exit meanwhile waits for it to end.
    panels::LoopScope test;

    // Only the step lamps 0 to 5 are reset; the pin sample lamp at index 10 is not part of a run's
    // result.
    for (int i = 0; i <= 5; ++i) Paint(ShpIndrd[i], ColorOff());
    for (int i = 0; i <= 3; ++i) Paint(ShpALSCompare[i], ColorOff());
    for (int i = 0; i <= 1; ++i) {
        lblRecordedLux[i]->clear();
        lblProx[i]->clear();
    }
    for (int i = 0; i <= 3; ++i) {
        lblCase21[i]->clear();
        lblCase22_Delta[i]->clear();
    }

    // The test holds the link for its whole run: every call below skips its own connect.
    lnk::Shared().KeepConnected = true;
    panels::ConsoleConnect();
    yield();
    // Cleared before the first wait, since a flag left by an earlier abort would end this run at
    // once.
    CaseTestAbort = false;
    cmdAbort1->setVisible(true);
    // With Execute hidden, a click handled during one of the test's yields cannot start a second
    // run inside the first.
    cmdRunCase1->setVisible(false);
    panels::PanelState().IntPinAsserted = false;
    lblMessage->setText(QStringLiteral("Waiting for Interrupt High"));

    if (runCases())
        endNormally();
    else
        endAborted();
}

// Works through the steps in order, using the Frame2 labels as storage: Label2 rows 0, 1 and 2
// hold the proximity at the high interrupt, at the low interrupt and after the delay, and lblLux1
// rows 0 and 1 the matching light. Pressing the Record buttons during a run would overwrite these
// values.
bool frm63118INTR::runCases() {
    using panels::ColorFail;
    using panels::ColorGood;
    using panels::ColorOff;
    using panels::Paint;
    panels::PanelStateRec& P = panels::PanelState();

    // Selects the proximity operation and clears the interrupt, then repeats both after 120 ms, so
    // that case 1 does not begin with an interrupt left from the time before the run.
    mcdRecordProx_Click(0);
    yield();
    cmdClearIntr_Click();
    yield();
    platform::Sleep(120);
    mcdRecordProx_Click(0);
    yield();
    cmdClearIntr_Click();
    yield();

    // Case 1: each pass waits for an interrupt before its reading is judged, so the loop runs
    // at least once; it ends on a reading above 1.2 x the low threshold.
    do {
        // Marks the step as still open on every pass; it turns to the good colour only after a
        // reading has passed the check below.
        Paint(ShpIndrd[0], ColorFail());
        cmdClearIntr_Click();
        yield();
        // The abort check stands before the sample, so a stop request is seen without another
        // access to the chip.
        while (!P.IntPinAsserted) {
            if (CaseTestAbort) return false;
            cmdSampleII_Click();
            yield();
        }
        // The same pin flag serves both interrupts, so the proximity reading decides whether this
        // was the high one. With the low threshold at 1499 the bound is 1798.8: a reading of 1798
        // clears and waits again, 1799 goes on.
        mcdRecordProx_Click(0);
    } while (valueOf(txtILow->text()) * 1.2 >= valueOf(Label2[0]->text()));

    // This switches the chip to the light operation, so it has to wait until the proximity reading
    // is in Label2. The first reading of case 2 switches back.
    cmdRecordLux_Click(0);
    Paint(ShpIndrd[0], ColorGood());
    Paint(ShpIndrd[1], ColorGood());
    yield();
    lblProx[0]->setText(Label2[0]->text());
    lblRecordedLux[0]->setText(lblLux1[0]->text());
    yield();

    // Case 2: likewise at least one pass; it ends on a reading at most 1.5 x the low threshold.
    do {
        // Brings the chip back to proximity after the light reading; its value is replaced by the
        // reading at the end of the pass.
        mcdRecordProx_Click(1);
        yield();
        Paint(ShpIndrd[2], ColorFail());
        lblMessage->setText(QStringLiteral("Clearing High Interrupt"));
        // The high interrupt must be gone before the wait for the low one starts, or the still
        // asserted pin would be taken for it. Each clear also samples, which updates the flag
        // tested here.
        while (P.IntPinAsserted) {
            if (CaseTestAbort) return false;
            cmdClearIntr_Click();
            yield(2);
        }
        lblMessage->setText(QStringLiteral("Waiting for Interrupt Low"));
        P.IntPinAsserted = false;
        while (!P.IntPinAsserted) {
            if (CaseTestAbort) return false;
            cmdSampleII_Click();
            yield();
            Paint(ShpIndrd[2], ColorGood());
        }
        // Accepts the interrupt as the low one only if the proximity has really dropped. With the
        // low threshold at 1499 the bound is 2248.5: 2248 ends the loop, 2249 starts another pass.
        mcdRecordProx_Click(1);
    } while (valueOf(Label2[1]->text()) > valueOf(txtILow->text()) * 1.5);

    // Saved with the light still to come, because the next call changes the operation; the copy in
    // Label2 row 1 is needed again for the difference in solution 2.
    lblProx[1]->setText(Label2[1]->text());
    cmdRecordLux_Click(1);
    yield();
    Paint(ShpIndrd[2], ColorGood());
    Paint(ShpIndrd[3], ColorGood());
    yield();
    lblRecordedLux[1]->setText(lblLux1[1]->text());
    yield();
    lblMessage->setText(QStringLiteral("Received Interrupt Low"));

    lblCase21[0]->setText(lblRecordedLux[0]->text());
    lblCase21[1]->setText(txtCase2Sol1Lux->text());

    const double luxAtHigh = valueOf(lblRecordedLux[0]->text());
    // A reading equal to the limit counts as enough: with the default 400, a light value of 400
    // takes solution 1 and 399 takes solution 2.
    if (luxAtHigh >= valueOf(txtCase2Sol1Lux->text())) {
        // Solution 1: enough light with the target at the sensor.
        Paint(ShpIndrd[4], ColorGood());
        Paint(ShpIndrd[5], ColorOff());
        lblCase21[3]->setText(lblRecordedLux[1]->text());
        lblCase21[2]->setText(lblRecordedLux[0]->text());
        // Compares the light at the low interrupt with that at 0 mm. For 450 at 0 mm and 600 at
        // the low interrupt the "ALS>X" lamp lights; equal values light it too, and 449 lights
        // "ALS<X".
        if (valueOf(lblRecordedLux[1]->text()) >= luxAtHigh) {
            Paint(ShpALSCompare[0], ColorOff());
            Paint(ShpALSCompare[1], ColorGood());
        } else {
            Paint(ShpALSCompare[1], ColorOff());
            Paint(ShpALSCompare[0], ColorGood());
        }
    } else {
        // Solution 2: the change of proximity over the user's delay.
        Paint(ShpIndrd[4], ColorOff());
        Paint(ShpIndrd[5], ColorGood());
        // A delay that is negative or does not fit a Long waits nothing rather than for ages.
        const std::optional<int32_t> delay = forms::CLng(valueOf(txtDeltaTime->text()));
        if (delay && *delay > 0) platform::Sleep(static_cast<uint32_t>(*delay));
        // Goes into row 2, so that the reading at the low interrupt in row 1 survives for the
        // difference.
        mcdRecordProx_Click(2);
        lblCase22_Delta[1]->setText(Label2[2]->text());
        lblCase22_Delta[0]->setText(Label2[1]->text());
        lblCase22_Delta[3]->setText(txtDeltaADC->text());
        // The absolute value makes a rise and a fall count alike: 1400 followed by 1250 gives 150,
        // which is above the default 100 and lights "Slope > X". A difference of exactly 100
        // lights "Slope <X".
        const double delta = std::fabs(valueOf(Label2[1]->text()) - valueOf(Label2[2]->text()));
        lblCase22_Delta[2]->setText(forms::Str(delta));
        if (delta > valueOf(txtDeltaADC->text())) {
            Paint(ShpALSCompare[2], ColorOff());
            Paint(ShpALSCompare[3], ColorGood());
        } else {
            Paint(ShpALSCompare[3], ColorOff());
            Paint(ShpALSCompare[2], ColorGood());
        }
        yield();
    }
    return true;
}

// Clearing KeepConnected matters beyond the test: while it is set, the single buttons skip their
// own connect, and after this they handle the link themselves again.
void frm63118INTR::endNormally() {
    yield();
    cmdRunCase1->setVisible(true);
    panels::ConsoleDisconnect();
    lnk::Shared().KeepConnected = false;
    lblMessage->setText(QStringLiteral("Test Completed"));
}

// Gives the link back as endNormally does. Lamps and values already filled in stay as the test
// left them until the next run clears them.
void frm63118INTR::endAborted() {
    cmdAbort1->setVisible(false);
    cmdRunCase1->setVisible(true);
    lblMessage->setText(QStringLiteral("Exec Abort"));
    panels::ConsoleDisconnect();
    lnk::Shared().KeepConnected = false;
    lblMessage->setText(QStringLiteral("Test Aborted"));
    yield();
}
