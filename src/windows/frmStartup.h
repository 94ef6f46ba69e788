// The start window: the chip list, the chip-revision choice and the About button. Choosing a
// chip hides it for good, loads the console hidden (its load tests the link and writes the
// GPIO defaults) and shows the chip's window. The chips come from win::ChipTable().
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/picturebox.h"

class frmStartup : public forms::Form {
    Q_OBJECT
public:
    frmStartup();
    static frmStartup& Default() { return forms::Default<frmStartup>(); }

    // The list's click: opens the chip of the chosen entry.
    void cboDeviceSelect_Click();
    void OptRev_Click(int Index);
    void cmdAbout_Click();

    QComboBox* cboDeviceSelect = nullptr;
    QGroupBox* frmRevision = nullptr;
    forms::OptionArray OptRev;  // 0 "Revision A", 1 "Revision B"
    QPushButton* cmdAbout = nullptr;
    forms::PictureBox* Picture1 = nullptr;

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    bool choosing_ = false;
};
