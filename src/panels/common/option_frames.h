// The option frames the multi-function and light-and-proximity designs have alike: the
// proximity scheme, the gain and IRDR modes, range, IR current and modulation, the
// communication test and the graph timing. Each window holds them (as a base) and builds them where its
// layout wants them; the register fields come from the window's own protocol file.
#pragma once

#include "panels/common/register_field.h"
#include "platform/forms/controls.h"
#include "platform/forms/widgets.h"

class QGroupBox;
class QLabel;
namespace forms {
class TextBox;
}

namespace panels {

struct SharedOptionFrames {
    QGroupBox* Frame8 = nullptr;  // the proximity scheme
    forms::OptionArray OptIRMode;
    QGroupBox* Frame13 = nullptr;  // "Gain Mode"
    forms::OptionArray OptGainMode;
    QGroupBox* Frame15 = nullptr;  // "IRDR"
    forms::OptionArray OptIRDRMode;

    QGroupBox* frmadccontrol = nullptr;
    QGroupBox* frGain = nullptr;
    forms::OptionArray OptGain;
    QLabel* lblKfactor = nullptr;
    QGroupBox* Frame6 = nullptr;
    forms::OptionArray OptPSrc;
    QGroupBox* Frame7 = nullptr;
    forms::OptionArray OptMFreq;

    QGroupBox* frmMode = nullptr;  // the communication test
    forms::OptionArray OptMode;    // 2: "Test Comm"
    QLabel* LblCommTest = nullptr;

    QGroupBox* frmTimeBase = nullptr;  // "Graph Timing"
    forms::OptionArray OptTimeBase;
    QLabel* Label6 = nullptr;   // "Meas.Time"
    QLabel* Label14 = nullptr;  // "Trig to Record"
    forms::TextBox* txtTime1 = nullptr;
    forms::TextBox* txtTime3 = nullptr;

    // Frame8, Frame13, Frame15, then frmadccontrol with frGain (and lblKfactor), Frame6, Frame7.
    void buildModeAndDriverFrames(const RegisterField& scheme, const RegisterField& range,
                                  const RegisterField& current, const RegisterField& modulation);
    // frmadccontrol's column of frGain, Frame6 and Frame7, laid out where the window's layout
    // places it.
    void layDriverFrame();
    // frmMode with "Test Comm" and the test's verdict beside it.
    void buildCommTestFrame();
    // frmTimeBase around the chart's interval box, with "Int"/"Ext" and the two time boxes.
    void buildGraphTimingFrame(forms::TextBox* interval);
};

}  // namespace panels
