// The light, infrared and proximity sequence of a TSR63115-type chip at the fixed address 0x44:
// a light one-shot, an IR one-shot and a proximity one-shot with a fixed control byte, then the
// light source told by the ratio of the IR count to the light count, a light value by the
// source's formula and the proximity count adjusted for the ambient infrared.
//
// The window moves its bytes itself, on the bare kit transfers of the link (the raw exchange),
// and opens and closes the adapter with Open_Usb and Close_Usb unless a loop holds the link.
// A transfer that fails stops the sequence with a message; a light count of 0 shows "NA" where
// the ratio would divide by it.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <span>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

class ALS_Batch : public forms::Form {
    Q_OBJECT
public:
    ALS_Batch();
    // The light-and-proximity windows' "Run Script" shows it modeless: Default().Show().
    static ALS_Batch& Default() { return forms::Default<ALS_Batch>(); }

    // Writes count bytes, the low bytes of data[1] .. data[count], to the registers from reg,
    // then reads the adapter's reply into data[0]. Returns 0, or the kit's status of the first
    // transfer that failed (also in LastUsbStatus). A count that data cannot carry is refused
    // with WD_INVALID_PARAMETER and nothing is sent.
    uint32_t I2C_Write(uint8_t addr, uint8_t reg, int16_t count, std::span<int32_t> data);
    // Reads two bytes from reg and reg + 1: data[0] the adapter's status byte, data[1] and
    // data[2] the bytes read (0 where the reply did not deliver them). Only a count of 2 is
    // served; any other, or fewer than three elements, is refused as above.
    uint32_t I2C_Read(uint8_t addr, uint8_t reg, int16_t count, std::span<int32_t> data);

    void cmdScript1_Click();
    void cmdWriteI2C_Click();
    void cmdReadi2c_Click();

    // --- Controls ---------------------------------------------------------------------------
    QPushButton* cmdScript1 = nullptr;
    // Light, IR and proximity counts, IR/light ratio, calculated light value, adjusted proximity.
    forms::ControlArray<QLabel> lblALS;  // 0..5
    forms::ControlArray<QLabel> Label1;  // 0, 2..6: the captions beside lblALS(0..5)
    QGroupBox* FrmSource = nullptr;
    forms::OptionArray OptSource;  // 0 Incandescent, 1 Flourescent, 2 Sun Light; display only
    QGroupBox* frmProxADJ = nullptr;
    forms::OptionArray OptPrxADJ;        // 0 Formula, 1 Constant; display only
    QPushButton* cmdWriteI2C = nullptr;  // hidden
    QPushButton* cmdReadi2c = nullptr;   // hidden

private:
    // The counts in the labels and the options they select.
    void showResults(int32_t als, int32_t ir, int32_t prox);
    // A failed step: link closed when this run opened it, the display back to its stored
    // state, and the user told which step failed and why.
    void stopAfterFailure(const QString& step, uint32_t status, bool opened);
    // The hidden buttons' open, yield, close.
    void openAndClose();

    // A run is under way: a second press in its yields would close the link under it.
    bool running_ = false;
};
