// The adapter's GPIO window: the output-enable and data bits of port B (eight pins) and port C
// (four pins and the two LEDs). Every check box edits one bit of the shared GpioState; Write
// sends the four bytes to the adapter and shows its 25-byte reply beside them.
//
// Mostly used hidden: the console's load, its communication test and the sensor windows set
// the LED boxes and call cmdGPIO_Write_Click, which returns byte 0 of its reply (the port B
// pins; bit 7 is the sensor's interrupt output, low = asserted). The reply also stays in
// PipeTransfer().Buffer.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/shape.h"

class frmGPIO : public forms::Form {
    Q_OBJECT
public:
    frmGPIO();
    static frmGPIO& Default() { return forms::Default<frmGPIO>(); }

    // Sends GpioState (port B data, port C data, port B enables, port C enables) on pipe 1,
    // reads 25 bytes from pipe 129, shows and compares them. Opens the link before and closes
    // it after unless KeepConnected is set. Returns reply byte 0 (0 when nothing was read).
    uint8_t cmdGPIO_Write_Click();
    // Bit handler of the LED data boxes (0 red, 1 green); other windows call it.
    void ChKLedData_Click(int Index);
    // Runs when the window itself gets the focus: it becomes ActiveDeviceForm.
    void Form_GotFocus();

    // Data boxes (frame "Data") and their enables (frame "Enable").
    forms::CheckArray ChkBData;    // 0-7: GpioState(2) bit Index
    forms::CheckArray ChkCData;    // 0-3: GpioState(3) bit Index + 4
    forms::CheckArray ChKLedData;  // 0-1: GpioState(3) bit Index
    forms::CheckArray chkOutEn;    // 0-7: GpioState(0) bit Index
    forms::CheckArray chkOutEnc;   // 0-3: GpioState(1) bit Index + 4
    forms::CheckArray ChLed1;      // 0-1: GpioState(1) bit Index; hidden
    QGroupBox* frameGPIO_Data = nullptr;
    QGroupBox* FrOutEn = nullptr;

    // Echoes: 0 port B written, 1 port B read, 2 port C written, 3 port C read.
    std::array<QLineEdit*, 4> txtPCHex{};      // output enables
    std::array<QLineEdit*, 4> txtPCHexData{};  // data
    // Compare shapes: 2, 3 beside the enable echoes, 4, 5 beside the data echoes; 0 and 1
    // (beside the buttons) are never painted.
    std::array<forms::Shape*, 6> shpGpioWr{};

    QPushButton* cmdGPIO_Write = nullptr;
    QPushButton* cmdReadGPIO = nullptr;  // no handler
    forms::Shape* ShpAttach = nullptr;
    QLabel* Label13 = nullptr;

    QGroupBox* Frame1 = nullptr;  // "GPIO Usage"
    std::array<QLineEdit*, 12> txtGPIOUserName{};

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;

private:
    void ChkBData_Click(int Index);
    void ChkCData_Click(int Index);
    void chkOutEn_Click(int Index);
    void chkOutEnc_Click(int Index);
    void ChLed1_Click(int Index);

    // Sets or clears bit b of GpioState(byteIndex) by the box's value and echoes the byte.
    void setBit(const forms::CheckArray& boxes, int Index, int byteIndex, int b);
    void echoWritten(int byteIndex);
};
