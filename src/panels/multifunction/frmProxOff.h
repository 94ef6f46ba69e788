// The proximity offset constants of the TSR63118 window: one proximity count per IR driver
// current and modulation, known for the 12-bit resolution. Editable; kept while the window is
// loaded, back to the defaults with the next load.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

class frmProxOff : public forms::Form {
    Q_OBJECT
public:
    frmProxOff();
    static frmProxOff& Default() { return forms::Default<frmProxOff>(); }

    // k = 2 x current index (100, 50, 25, 12.5 mA) + 1 at 327.7 kHz.
    forms::ControlArray<QLineEdit> txtProxOff;  // 0..7
    forms::ControlArray<QLabel> LblOffsetLables;
    QGroupBox* FrmOffsets = nullptr;

    // An edit reaches the TSR63118 window only with its next tally.
    void txtProxOff_Change(int Index) { (void)Index; }
    void txtProxOff_Click(int Index) { (void)Index; }
};
