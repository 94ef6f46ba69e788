/*
 * Builds group boxes of option buttons and keeps the pointers in the struct's fields for the
 * window that inherits it. The register-driven frames take their titles and buttons from the
 * fields passed in, while the others have fixed captions. The frames are created without a parent
 * here, so the window has to place each one in its own layout. The builders don't depend on each
 * other, but layDriverFrame needs the frames made by buildModeAndDriverFrames.
 */
#include "panels/common/option_frames.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "panels/common/option_widgets.h"

namespace panels {

using forms::MakeEdit;
using forms::MakeGroup;
using forms::MakeLabel;

void SharedOptionFrames::buildModeAndDriverFrames(const RegisterField& scheme, const RegisterField& range,
                                                  const RegisterField& current,
                                                  const RegisterField& modulation) {
    Frame8 = MakeGroup(QStringLiteral("Frame8"), scheme.frame);
    // A layout constructed on a frame installs itself there and belongs to it, so no pointer to it
    // is kept.
    AddFieldOptions(OptIRMode, scheme, Frame8, new QHBoxLayout(Frame8));
    Frame13 = MakeGroup(QStringLiteral("Frame13"), QStringLiteral("Gain Mode"));
    AddCaptionOptions(OptGainMode, QStringLiteral("OptGainMode"), {{0, "Manual"}, {1, "Auto"}}, Frame13,
                      new QHBoxLayout(Frame13));
    Frame15 = MakeGroup(QStringLiteral("Frame15"), QStringLiteral("IRDR"));
    AddCaptionOptions(OptIRDRMode, QStringLiteral("OptIRDRMode"), {{0, "Manual"}, {1, "Auto"}}, Frame15,
                      new QHBoxLayout(Frame15));

    // Range, IR driver and modulation.
    frmadccontrol = MakeGroup(QStringLiteral("frmadccontrol"), QString());
    // Made beside frmadccontrol, not inside it: layDriverFrame puts the three driver frames into
    // it later.
    frGain = MakeGroup(QStringLiteral("frGain"), range.frame);
    {
        auto* l = new QHBoxLayout(frGain);
        AddFieldOptions(OptGain, range, frGain, l);
        lblKfactor = MakeLabel(QStringLiteral("lblKfactor"), QString());
        // The label was made without a parent; adding it to the frame's installed layout gives it
        // frGain as parent.
        l->addWidget(lblKfactor);
    }
    Frame6 = MakeGroup(QStringLiteral("Frame6"), current.frame);
    AddFieldOptions(OptPSrc, current, Frame6, new QHBoxLayout(Frame6));
    Frame7 = MakeGroup(QStringLiteral("Frame7"), modulation.frame);
    AddFieldOptions(OptMFreq, modulation, Frame7, new QHBoxLayout(Frame7));
}

void SharedOptionFrames::layDriverFrame() {
    // Call this once, after buildModeAndDriverFrames: the frames must exist, and a widget that
    // already has a layout does not accept a second one.
    auto* a = new QVBoxLayout(frmadccontrol);
    a->setContentsMargins(2, 2, 2, 2);
    a->addWidget(frGain);
    a->addWidget(Frame6);
    a->addWidget(Frame7);
}

void SharedOptionFrames::buildCommTestFrame() {
    frmMode = MakeGroup(QStringLiteral("frmMode"), QString());
    auto* l = new QHBoxLayout(frmMode);
    // The one element has index 2, not 0, so code that reaches it through OptMode must use 2.
    AddCaptionOptions(OptMode, QStringLiteral("OptMode"), {{2, "Test Comm"}}, frmMode, l);
    LblCommTest = MakeLabel(QStringLiteral("LblCommTest"), QStringLiteral("Fail"));
    // A label does not fill its background by default; with this on, a background colour set in
    // its palette shows.
    LblCommTest->setAutoFillBackground(true);
    // The minimum width keeps the label from shrinking when a shorter text replaces "Fail".
    LblCommTest->setMinimumWidth(40);
    LblCommTest->setAlignment(Qt::AlignCenter);
    l->addWidget(LblCommTest);
}

void SharedOptionFrames::buildGraphTimingFrame(forms::TextBox* interval) {
    frmTimeBase = MakeGroup(QStringLiteral("frmTimeBase"), QStringLiteral("Graph Timing"));
    Label6 = MakeLabel(QStringLiteral("Label6"), QStringLiteral("Meas.Time"));
    Label14 = MakeLabel(QStringLiteral("Label14"), QStringLiteral("Trig to Record"));
    txtTime1 = MakeEdit(QStringLiteral("txtTime1"), QString(), 50);
    txtTime3 = MakeEdit(QStringLiteral("txtTime3"), QString(), 50);
    auto* g = new QGridLayout(frmTimeBase);
    g->addWidget(MakeLabel({}, QStringLiteral("Interval ms")), 0, 0);
    // The caller creates the interval box and must not pass null. Adding it here moves it into
    // frmTimeBase, whatever its parent was before.
    g->addWidget(interval, 0, 1);
    auto* opts = new QHBoxLayout;
    // The row has no parent widget until it joins the grid below, so the buttons are given
    // frmTimeBase as their parent directly.
    AddCaptionOptions(OptTimeBase, QStringLiteral("OptTimeBase"), {{0, "Int"}, {1, "Ext"}}, frmTimeBase,
                      opts);
    // The pair spans columns 2 and 3, above the "Trig to Record" label and its box in the second
    // row.
    g->addLayout(opts, 0, 2, 1, 2);
    g->addWidget(Label6, 1, 0);
    g->addWidget(txtTime1, 1, 1);
    g->addWidget(Label14, 1, 2);
    g->addWidget(txtTime3, 1, 3);
    // A Prox-IR collection hides the interval box: its room stays, so the frame keeps its height.
    KeepRoomWhenHidden({interval});
}

}  // namespace panels
