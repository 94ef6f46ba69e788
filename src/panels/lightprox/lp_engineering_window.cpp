// The engineering steps in the light-and-proximity window: their boxes and lamps, the boxes'
// texts kept in PanelState for the widget-free steps, the view that carries the lamps and texts
// in and out of a step, and the automatic range switching on the window's options.
#include <QGridLayout>
#include <QHBoxLayout>

#include "link/link_state.h"
#include "panels/common/auto_range.h"
#include "panels/common/collect_loop.h"
#include "panels/common/indicators.h"
#include "panels/common/option_widgets.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/lightprox/lightprox_window.h"
#include "platform/forms/convert.h"
#include "platform/forms/widgets.h"

namespace panels::lp {

using forms::MakeEdit;
using forms::MakeLabel;
using forms::MakeShape;

namespace {

// A box whose text the steps read from PanelState: every edit is copied there.
forms::TextBox* stepBox(QObject* owner, const char* name, QString PanelStateRec::*field, int width = 50) {
    // The box opens with the text PanelState already holds. The connection is made afterwards, so
    // building the box writes nothing back.
    forms::TextBox* box = MakeEdit(QString::fromLatin1(name), PanelState().*field, width);
    // textChanged also fires when code sets the text, so PanelState follows typed and programmed
    // changes alike. The owner is the connection's context: once the window is gone the copy no
    // longer runs.
    QObject::connect(box, &QLineEdit::textChanged, owner,
                     [field](const QString& t) { PanelState().*field = t; });
    return box;
}

}  // namespace

// The lamps are made first because the grids below place them by index. FrProxIRStab, fraPROXADJ
// and Frame12 must exist before this call, since the layouts are installed on them.
void LightProxWindow::buildEngineeringControls() {
    for (int i : kEngineeringShapes) ShpInd.add(i, MakeShape(IndexedName("ShpInd", i)));

    ChStab = new forms::CheckBox(QStringLiteral("Stability Enable"));
    ChStab->setObjectName(QStringLiteral("ChStab"));
    txtStabDif = stepBox(this, "txtStabDif", &PanelStateRec::txtStabDif, 40);
    txtStabDelay = stepBox(this, "txtStabDelay", &PanelStateRec::txtStabDelay, 40);
    {
        auto* g = new QGridLayout(FrProxIRStab);
        g->addWidget(ChStab, 0, 0, 1, 2);
        g->addWidget(ShpInd[2], 0, 2);
        g->addWidget(MakeLabel({}, QStringLiteral("Diff %")), 1, 0);
        g->addWidget(txtStabDif, 1, 1);
        g->addWidget(MakeLabel({}, QStringLiteral("Delay ms")), 2, 0);
        g->addWidget(txtStabDelay, 2, 1);
    }

    txtProxConstant = stepBox(this, "txtProxConstant", &PanelStateRec::txtProxConstant);
    txtCorrectThreshold = stepBox(this, "txtCorrectThreshold", &PanelStateRec::txtCorrectThreshold);
    txtCorrectionConstant = stepBox(this, "txtCorrectionConstant", &PanelStateRec::txtCorrectionConstant);
    // This box and txtMaxChange are results, so they travel in the EngineeringView and have no
    // PanelState field, unlike the inputs around them.
    txtProxADJ = MakeEdit(QStringLiteral("txtProxADJ"), QStringLiteral("1000"), 60);
    txtProxHighLimit = stepBox(this, "txtProxHighLimit", &PanelStateRec::txtProxHighLimit);
    txtProxLowLimit = stepBox(this, "txtProxLowLimit", &PanelStateRec::txtProxLowLimit);
    txtProxDelta = stepBox(this, "txtProxDelta", &PanelStateRec::txtProxDelta);
    txtMaxChange = MakeEdit(QStringLiteral("txtMaxChange"), QString(), 60);
    txtProxGrossDelta = stepBox(this, "txtProxGrossDelta", &PanelStateRec::txtProxGrossDelta);
    lblProxOvercount = MakeLabel(QStringLiteral("lblProxOvercount"), QString());
    txtProx_Weight = stepBox(this, "txtProx_Weight", &PanelStateRec::txtProx_Weight);
    {
        auto* g = new QGridLayout(fraPROXADJ);
        // Two columns of caption, box and lamp, so the frame stays short.
        int item = 0;
        // Items fill row by row, two to a row and three grid columns each. The fourth call has
        // item 3, which gives row 1 and column 3: caption in column 3, box in 4, and column 5 left
        // empty because no lamp is passed.
        auto add = [&](const char* caption, QWidget* box, forms::Shape* lamp = nullptr) {
            const int row = item / 2, col = (item % 2) * 3;
            g->addWidget(MakeLabel({}, QString::fromLatin1(caption)), row, col);
            g->addWidget(box, row, col + 1);
            if (lamp) g->addWidget(lamp, row, col + 2);
            ++item;
        };
        add("Formula Constant", txtProxConstant, ShpInd[13]);
        add("Formula / Fix  Threshold", txtCorrectThreshold);
        add(" Fixed Correction Amount", txtCorrectionConstant, ShpInd[19]);
        add("Corrected Reading", txtProxADJ);
        add("High Limit", txtProxHighLimit, ShpInd[6]);
        add("Low  Limit", txtProxLowLimit, ShpInd[7]);
        add("Max Delta%", txtProxDelta, ShpInd[14]);
        add("Max Change", txtMaxChange);
        add("Delta Override Count", txtProxGrossDelta, ShpInd[15]);
        add("Over Count", lblProxOvercount);
        add(" Weight-N", txtProx_Weight);
    }

    for (int i = 0; i < 3; ++i) {
        txtPROXGross.add(i, MakeEdit(IndexedName("txtPROXGross", i), QString(), 60));
        // Hidden explicitly, so that loadEngineeringView finds isHidden() true and a step starts
        // with PROXGrossVisible false until it decides to show the boxes.
        txtPROXGross[i]->setVisible(false);
    }
    txtHighThreshold = stepBox(this, "txtHighThreshold", &PanelStateRec::txtHighThreshold);
    txtLowThreshold = stepBox(this, "txtLowThreshold", &PanelStateRec::txtLowThreshold);
    {
        auto* g = new QGridLayout(Frame12);
        g->addWidget(MakeLabel({}, QStringLiteral("Weighted Value")), 0, 0, 1, 3);
        const char* heads[3] = {"PROX-IR ADJ", "PROX", "IR"};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(MakeLabel({}, QString::fromLatin1(heads[i])), 1, i);
            g->addWidget(txtPROXGross[i], 2, i);
        }
        g->addWidget(MakeLabel({}, QStringLiteral("Off")), 3, 0);
        g->addWidget(txtHighThreshold, 3, 1);
        // The three threshold lamps share one column: above the high limit beside the Off box,
        // between the limits in a row of its own, below the low limit beside the On box.
        g->addWidget(ShpInd[18], 3, 2);
        g->addWidget(ShpInd[17], 4, 2);
        g->addWidget(MakeLabel({}, QStringLiteral("On")), 5, 0);
        g->addWidget(txtLowThreshold, 5, 1);
        g->addWidget(ShpInd[16], 5, 2);
    }
}

// The lamp follows the tick here, but StartRun shows it at the start of a run whatever the tick
// says.
void LightProxWindow::ChStab_Click() {
    PanelState().ChStab = ChStab->Value() == 1;
    ShpInd[2]->setVisible(PanelState().ChStab);
}

// Visibility is taken from isHidden() and not from isVisible(). The latter is also false while a
// parent frame is hidden, so a lamp in a hidden frame would be loaded as switched off and then
// really be switched off by showEngineeringView.
void LightProxWindow::loadEngineeringView(EngineeringView& v) const {
    for (int i : kEngineeringShapes)
        v.ShpInd[size_t(i)] = {ShpInd[i]->fillColorIndex(), !ShpInd[i]->isHidden()};
    v.txtADCRaw = txtADCRaw->text();
    v.txtProxADJ = txtProxADJ->text();
    v.txtMaxChange = txtMaxChange->text();
    v.lblProxOvercount = lblProxOvercount->text();
    for (int i = 0; i < 3; ++i) v.txtPROXGross[size_t(i)] = txtPROXGross[i]->text();
    // The first box speaks for all three, because showEngineeringView gives them one common flag.
    v.PROXGrossVisible = !txtPROXGross[0]->isHidden();
}

// Writes only what differs from the controls, so it can run at every yield without needless
// repaints.
void LightProxWindow::showEngineeringView(const EngineeringView& v) {
    for (int i : kEngineeringShapes) {
        const ShapeState& s = v.ShpInd[size_t(i)];
        if (ShpInd[i]->fillColorIndex() != s.FillColor) Paint(ShpInd[i], s.FillColor);
        // The two sides are equal exactly when control and view disagree: hidden but wanted
        // visible, or shown but wanted hidden.
        if (ShpInd[i]->isHidden() == s.Visible) ShpInd[i]->setVisible(s.Visible);
    }
    ShowIfChanged(txtADCRaw, v.txtADCRaw);
    ShowIfChanged(txtProxADJ, v.txtProxADJ);
    ShowIfChanged(txtMaxChange, v.txtMaxChange);
    ShowIfChanged(lblProxOvercount, v.lblProxOvercount);
    for (int i = 0; i < 3; ++i) {
        ShowIfChanged(txtPROXGross[i], v.txtPROXGross[size_t(i)]);
        if (txtPROXGross[i]->isHidden() == v.PROXGrossVisible)
            txtPROXGross[i]->setVisible(v.PROXGrossVisible);
    }
}

// One view lives through the whole step, and the callbacks capture it by reference. The step must
// therefore not keep the EngineeringIo beyond its own return.
void LightProxWindow::runEngineeringStep(void (*step)(EngineeringView&, const EngineeringIo&)) {
    EngineeringView view;
    loadEngineeringView(view);
    EngineeringIo io;
    io.measurePair = [&] {
        // Shown before measuring because cmdProx_IR_Click runs the messages several times, and the
        // window should then display what the step has set so far.
        showEngineeringView(view);
        cmdProx_IR_Click();
        return ProxIrTexts{txtProx_IR[4]->text(), txtProx_IR[5]->text(), txtProx_IR[6]->text()};
    };
    io.yield = [&] {
        showEngineeringView(view);
        Messages();
    };
    // The result of SleepForBox is dropped, so the step is not told when a stop has shortened the
    // delay; it has to look at CollectRunning.
    io.sleep = [this](int32_t ms) { SleepForBox(ms); };
    step(view, io);
    // Brings out what the step changed after its last yield or measurement.
    showEngineeringView(view);
}

// The lp:: qualifier picks the free function; the bare name would find this member.
void LightProxWindow::StabilityCheck() {
    runEngineeringStep(&lp::StabilityCheck);
}

void LightProxWindow::ProxAdjust() {
    runEngineeringStep(&lp::ProxAdjust);
}

// Chooses the count the range is judged by, then hands the options and register writes to the
// common switching. In the remaining modes AutoRangeValue is used as directReading left it, the
// count times KFactor.
void LightProxWindow::AutoRange() {
    PanelStateRec& P = PanelState();
    // The proximity count is used and not the difference, which hides how full the converter is:
    // counts of 60000 and 59000 differ by only 1000 although both are high.
    if (P.ProxIrMode) P.AutoRangeValue = forms::Val(txtProx_IR[4]->text());
    // The trip levels are fractions of the full-scale count, so a lux reading is tested by the
    // count it came from.
    else if (P.LuxMode)
        P.AutoRangeValue = P.LastCount;
    panels::AutoRange({OptGain, OptPSrc, lblRange, txtGainTrip[0], txtGainTrip[1],
                       [this] {
                           cmdSetCommand_Click();
                           cmdSetControl_Click();
                       },
                       PairFlush([this] { cmdProx_IR_Click(); }, [this] { cmdSetCommand_Click(); })});
}

}  // namespace panels::lp
