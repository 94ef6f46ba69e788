// Register access of the multi-function window: the register panel, the read-back of registers
// 0 and 1, the two writers, the data reads, the sync command, the trigger and the recorder.
#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/panel_state.h"
#include "panels/multifunction/multifunction_window.h"
#include "platform/forms/convert.h"

namespace panels::mf {

namespace {
constexpr uint8_t kFlagBit = 0x04;

// After a read of register 0 the reply's byte 1 holds the interrupt flag alone.
void keepFlagOnly() {
    MaskRecordedReply(1, kFlagBit);
}
}  // namespace

// Fetches registers 0 and 1 in one transfer, so both boxes show the same moment. The reply holds
// the status in r[0] and the registers from r[1] on.
void MultiFunctionWindow::Read_Registers() {
    PanelStateRec& P = PanelState();
    WrapOpen();
    lnk::Shared().ReadCount = 2;
    const Reply r = SendRegisterRead(2, readAddr(), 0, 3);
    P.LastReadStatus = r[0];
    Frame2->ShowReadBack(0, r[1], true);
    Frame2->ShowReadBack(1, r[2], true);
    keepFlagOnly();
    Paint(ShpINt, (r[1] & kFlagBit) ? ColorFail() : ColorOff());
    Blink(Frame2->ShpIndrd[10]);
    // The read-back is done, so the mark is cleared; otherwise ServeQueued() would read again on
    // its next call.
    P.PendingReadBack = false;
    WrapClose();
}

void MultiFunctionWindow::Read_Command_Register() {
    // Register 0 alone, as the single-register read shows it.
    cmdRDReg_Click(0);
}

// Reads one register, shows it and hands the reply to the caller. ReadCount has just been set to
// 1, so the last argument of the transfer is 6.
Reply MultiFunctionWindow::ReadRegister(int Index) {
    PanelStateRec& P = PanelState();
    WrapOpen();
    lnk::Shared().ReadCount = 1;
    const Reply r = SendRegisterRead(1, readAddr(), static_cast<uint8_t>(Index), lnk::Shared().ReadCount + 5);
    P.LastReadStatus = r[0];
    // The data registers change with every conversion: no mismatch mark for them.
    Frame2->ShowReadBack(Index, r[1], Index != 2 && Index != 3);
    // The interrupt flag lives in register 0, so a read of another register leaves the indicator
    // and the recorded reply alone.
    if (Index == 0) {
        keepFlagOnly();
        Paint(ShpINt, (r[1] & kFlagBit) ? ColorFail() : ColorOff());
    }
    P.PendingReadBack = false;
    WrapClose();
    return r;
}

// Shows the two bytes from register 2 on as they arrive, low byte first. Nothing is decoded or
// stored, so the sample buffer and the sign masks stay as they were.
void MultiFunctionWindow::cmdRead_ADC_Click() {
    WrapOpen();
    lnk::Shared().ReadCount = 2;
    const Reply r = SendRegisterRead(2, readAddr(), 2, 5);
    Frame2->txtRegRd[4]->setText(lnk::Hex2(r[1]));
    Frame2->txtRegRd[5]->setText(lnk::Hex2(r[2]));
    Blink(Frame2->ShpIndrd[2]);
    Blink(Frame2->ShpIndrd[3]);
    WrapClose();
}

void MultiFunctionWindow::cmdReadTB_Click() {
    WrapOpen();
    lnk::Shared().ReadCount = 2;
    const Reply r = SendRegisterRead(2, readAddr(), 2, 5);
    Frame2->txtRegRd[6]->setText(lnk::Hex2(r[1]));
    Frame2->txtRegRd[7]->setText(lnk::Hex2(r[2]));
    WrapClose();
}

// Reads and decodes one data pair for the sample loop. The value is stored and shown only when one
// of the two readout flags is set, but Triggered is cleared either way.
void MultiFunctionWindow::Record_Triggered_Light_Count() {
    PanelStateRec& P = PanelState();
    WrapOpen();
    // The decode takes two data bytes, so the request asks for two at least, whatever the last
    // operation left in ReadCount.
    const uint8_t count = DataReadCount(lnk::Shared().ReadCount, 2);
    const Reply r = SendRegisterRead(count, readAddr(), 2, 5);
    // The chip sends the low byte first, so r[2] is the high byte.
    const int32_t value = DecodeCount(r[2], r[1], P.ProxMode);
    if (P.AdcReadout || P.TimeBaseReadout) {
        // The clamp keeps the index inside the buffer: samples beyond its end overwrite the last
        // slot.
        P.SampleBuf[std::clamp(P.SampleCount, 0, kSampleLast)] = value;
        txtReading->setText(forms::Str(value));
        txtSampleByte[0]->setText(lnk::HexU(r[0]));
        txtSampleByte[1]->setText(lnk::Hex2(r[1]));
        txtSampleByte[2]->setText(lnk::HexU(r[2]));
        txtADHex->setText(txtSampleByte[2]->text() + txtSampleByte[1]->text());
        txtADDec->setText(QString::number(value));
    }
    WrapClose();
    P.Triggered = false;
}

// Writes one register directly. Unlike the setters of registers 0 and 1 it does not look at
// WriteThrough and does not read back.
void MultiFunctionWindow::cmdWrtReg_Click(int Index) {
    WrapOpen();
    const uint8_t value = Frame2->WriteValue(Index);
    PanelState().RegShadow[Index] = value;
    SendRegisterWrite(readAddr(), static_cast<uint8_t>(Index), {value});
    Blink(Frame2->ShpIndwr[Index]);
    WrapClose();
}

void MultiFunctionWindow::cmdSetCommand_Click() {
    PanelStateRec& P = PanelState();
    // With WriteThrough clear nothing is sent, and PendingCommandWrite keeps its value because the
    // line that clears it is not reached.
    if (!P.WriteThrough) return;
    Messages(2);
    WrapOpen();
    const uint8_t value = Frame2->WriteValue(0);
    P.RegShadow[0] = value;
    SendRegisterWrite(AddressByte(chip_.commandAddress), 0, {value});
    Blink(Frame2->ShpIndwr[0]);
    WrapClose();
    // A collection run skips the read-back, which would add a transfer to a pass that may send
    // this command for each sample.
    if (!lnk::Shared().CollectRunning) cmdRead_All_Click();
    P.PendingCommandWrite = false;
}

// Register 1's counterpart of cmdSetCommand_Click(), with the same early return and the same
// read-back outside a run. Its own mark, PendingControlWrite, is cleared last.
void MultiFunctionWindow::cmdSetControl_Click() {
    PanelStateRec& P = PanelState();
    if (!P.WriteThrough) return;
    Messages(3);
    WrapOpen();
    const uint8_t value = Frame2->WriteValue(1);
    P.RegShadow[1] = value;
    SendRegisterWrite(AddressByte(chip_.commandAddress), 1, {value});
    Blink(Frame2->ShpIndwr[1]);
    WrapClose();
    if (!lnk::Shared().CollectRunning) cmdRead_All_Click();
    P.PendingControlWrite = false;
}

void MultiFunctionWindow::cmdRead_All_Click() {
    // While writes are queued the read is put off and only marked. During a collection
    // ServeQueued() finds PendingReadBack and calls Read_Registers().
    if (WritesQueued()) {
        PanelState().PendingReadBack = true;
        PanelState().WritePending = true;
        return;
    }
    Read_Registers();
}

// Sends the sync command whatever the timing setting and leaves Triggered alone, unlike
// Trig_TSR6310X().
void MultiFunctionWindow::cmdSync_Click() {
    WrapOpen();
    SendCommand(AddressByte(chip_.commandAddress), kSyncCommand);
    Blink(ShpInd[12]);
    WrapClose();
}

void MultiFunctionWindow::Trig_TSR6310X() {
    // Only external timing needs a sync command to start the conversion. With internal timing the
    // call just sets Triggered.
    if (!PanelState().InternalTiming) {
        WrapOpen();
        Blink(ShpInd[12]);
        SendCommand(readAddr(), kSyncCommand);
        WrapClose();
    }
    PanelState().Triggered = true;
}

void MultiFunctionWindow::txtRegHex_KeyPress(int Index, int& KeyAscii) {
    // 13 is the Enter key; other keys are left to the box.
    if (KeyAscii != 13) return;
    const int value = Frame2->NormalizeEntry(Index);
    if (Index == 0) {
        PanelState().OnceMode = value < 0x50;
        cmdSetCommand_Click();
    } else if (Index == 1) {
        // Registers 0 and 1 go through their setters, which honour WriteThrough and read back.
        // Registers 4 to 8 are written directly, and an entry for data register 2 or 3 is tidied
        // but not sent.
        cmdSetControl_Click();
    } else if (Index >= 4 && Index <= 8) {
        cmdWrtReg_Click(Index);
    }
}

void MultiFunctionWindow::txtRegHex_LostFocus(int Index) {
    Frame2->NormalizeOnLostFocus(Index);
}

}  // namespace panels::mf
