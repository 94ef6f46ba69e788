// Register access, option handlers and the interrupt area of the light-only window.
#include <algorithm>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/timed_wait.h"
#include "panels/common/tool_windows.h"
#include "panels/lightonly/lightonly_protocol.h"
#include "panels/lightonly/lightonly_window.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/verdict.h"
#include "plot/modwaveform_als.h"

namespace panels::lo {

namespace {

uint8_t writeAddr() {
    return AddressByte(Addr::Write);
}
uint8_t readAddr() {
    return AddressByte(Addr::Read);
}

// A register box's value: the low byte of HexToInt; a text too long to convert writes 0.
uint8_t boxValue(const forms::TextBox* box) {
    return static_cast<uint8_t>(lnk::HexToInt(box->text()).value_or(0) & 0xFF);
}

bool& pendingFlag(int r) {
    PanelStateRec& P = PanelState();
    switch (r) {
        case 0:
            return P.PendingCommandWrite;
        case 1:
            return P.PendingControlWrite;
        case 2:
            return P.PendingHighLimitWrite;
        default:
            return P.PendingLowLimitWrite;
    }
}

}  // namespace

void LightOnlyWindow::showRegister(int r) {
    txtRegHex[r]->setText(lnk::Hex2(PanelState().RegShadow[r]));
}

// --- Writes and reads ---------------------------------------------------------------------------

void LightOnlyWindow::writeRegister(int r) {
    PanelStateRec& P = PanelState();
    if (r <= 1) Messages();
    WrapOpen();
    const uint8_t value = boxValue(txtRegHex[r]);
    P.RegShadow[r] = value;
    SendRegisterWrite(chip_.transfer, writeAddr(), static_cast<uint8_t>(r), {value});
    auto readBack = [this] {
        if (!lnk::Shared().CollectRunning) cmdRead_All_Click();
    };
    // Register 1 reads back before its shape changes. Where the writers close their links,
    // register 3 closes first and reads back on a link of its own; where the read-back closes
    // it, the limit writers leave the link to their read-back.
    const bool limitLeavesLink = r >= 2 && ownLinks();
    switch (r) {
        case 1:
            readBack();
            Blink(ShpInd[1]);
            pendingFlag(r) = false;
            WrapClose();
            break;
        case 3:
            if (!limitLeavesLink) {
                Blink(ShpInd[3]);
                WrapClose();
                readBack();
                pendingFlag(r) = false;
                break;
            }
            [[fallthrough]];
        default:
            Blink(ShpInd[r]);
            readBack();
            pendingFlag(r) = false;
            if (!limitLeavesLink) WrapClose();
            break;
    }
}

lnk::Reply LightOnlyWindow::readRegisters(uint8_t count, uint8_t reg, uint32_t replyLength) {
    lnk::Reply r = SendRegisterRead(chip_.transfer, count, readAddr(), reg, replyLength);
    // A failed read of the window-owned routines asks the loops to stop; with none running
    // the request would only hold back the next option changes.
    if (!r.ok()) DropStopRequestWhenIdle();
    return r;
}

void LightOnlyWindow::cmdSetCommand_Click() {
    writeRegister(0);
}
void LightOnlyWindow::cmdSetControl_Click() {
    writeRegister(1);
}
void LightOnlyWindow::cmdSetIntHigh_Click() {
    writeRegister(2);
}
void LightOnlyWindow::cmdSetIntLow_Click() {
    writeRegister(3);
}

void LightOnlyWindow::Read_Registers() {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();
    WrapOpen();
    S.ReadCount = kPairCount;
    const Reply limits = readRegisters(kPairCount, kLimitRegister, kPairReply);
    txtRegRd[2]->setText(lnk::Hex2(limits[1]));
    txtRegRd[3]->setText(lnk::Hex2(limits[2]));
    Blink(ShpInd[4]);
    Blink(ShpInd[5]);
    const Reply setup = readRegisters(kPairCount, kSetupRegister, kPairReply);
    P.LastReadStatus = setup[0];
    txtRegRd[0]->setText(lnk::Hex2(setup[1]));
    txtRegRd[1]->setText(lnk::Hex2(setup[2]));
    Blink(ShpInd[6]);
    Blink(ShpInd[7]);
    Paint(ShpINt, (setup[2] & kIntFlag) ? ColorFail() : ColorOff());
    for (int i = 0; i < 4; ++i)
        if (txtRegHex[i]->text() != txtRegRd[i]->text()) Paint(ShpInd[4 + i], ColorFail());
    if (!P.InternalTiming) S.ReadCount = kDataCount;
    P.PendingReadBack = false;
    WrapClose();
}

void LightOnlyWindow::cmdRead_All_Click() {
    PanelStateRec& P = PanelState();
    if (ownLinks()) WrapOpen();
    if (WritesQueued()) {
        P.PendingReadBack = true;
        P.WritePending = true;
        return;
    }
    Read_Registers();
}

void LightOnlyWindow::Record_Triggered_Light_Count() {
    PanelStateRec& P = PanelState();
    if (ownLinks()) {
        Messages();
        WrapOpen();
    }
    // The counter is decoded in external timing: its bytes are always asked for then.
    const uint8_t count = DataReadCount(lnk::Shared().ReadCount, P.InternalTiming ? 2 : 4);
    const Reply r = readRegisters(count, kDataRegister, kDataReply);
    const int i = std::clamp(P.SampleCount, 0, kSampleLast);
    P.SampleBuf[i] = Count(r[1], r[2]);
    if (!P.InternalTiming) P.SampleBuf2[i] = Counter(r[3], r[4]);
    txtReading->setText(forms::Str(P.SampleBuf[i]));
    txtReading2->setText(forms::Str(P.SampleBuf2[i]));
    txtSampleByte[0]->setText(lnk::HexU(r[0]));
    txtSampleByte[1]->setText(lnk::Hex2(r[1]));
    txtSampleByte[2]->setText(lnk::HexU(r[2]));
    // The high byte is not padded: a count of 5 shows as 005.
    QString hex = txtSampleByte[2]->text() + txtSampleByte[1]->text();
    txtADHex->setText(hex);
    int32_t v = 0;
    lnk::HexStrToLong(hex, v);
    txtADDec->setText(QString::number(v));
    txtSampleByte[3]->setText(lnk::Hex2(r[3]));
    txtSampleByte[4]->setText(lnk::HexU(r[4]));
    QString cyc = txtSampleByte[4]->text() + txtSampleByte[3]->text();
    txtICycHex->setText(cyc);
    lnk::HexStrToLong(cyc, v);
    txtICYCDec->setText(QString::number(v));
    if (txtICycHex->text() == QStringLiteral("000") || txtICycHex->text() == QStringLiteral("0"))
        txtICycHex->setText(QStringLiteral("00"));
    P.Triggered = false;
    if (ownLinks()) WrapClose();
}

void LightOnlyWindow::Trig_TSR6310X() {
    PanelStateRec& P = PanelState();
    if (!P.InternalTiming) {
        if (ownLinks()) WrapOpen();
        Blink(ShpInd[12]);
        SendCommand(chip_.transfer, writeAddr(), kEocCommand);
        if (ownLinks()) WrapClose();
    }
    P.Triggered = true;
}

void LightOnlyWindow::cmdSync_Click() {
    WrapOpen();
    SendCommand(chip_.transfer, writeAddr(), kEocCommand);
    Blink(ShpInd[12]);
    WrapClose();
}

void LightOnlyWindow::cmdRead_Measurements_Click() {
    WrapOpen();
    // Later data reads ask for four bytes too: the count byte carries over.
    lnk::Shared().ReadCount = kDataCount;
    const Reply r = readRegisters(kDataCount, kDataRegister, kDataReply);
    for (int i = 0; i < 4; ++i) {
        txtRegRd[4 + i]->setText(lnk::Hex2(r[1 + i]));
        Blink(ShpInd[8 + i]);
    }
    WrapClose();
}

void LightOnlyWindow::txtRegHex_KeyPress(int Index, int& KeyAscii) {
    if (KeyAscii != 13) return;
    txtRegHex[Index]->setText(txtRegHex[Index]->text().toUpper());
    switch (Index) {
        case 0:
            cmdSetCommand_Click();
            break;
        case 1:
            cmdSetControl_Click();
            break;
        case 2:
        case 3: {
            // The limit box shows what the register receives: its low byte, in counts.
            forms::TextBox* limit = Index == 2 ? txtIUpperLimit : txtILowerLimit;
            limit->setText(QString::number(LimitFromByte(boxValue(txtRegHex[Index]))));
            if (Index == 2)
                cmdSetIntHigh_Click();
            else
                cmdSetIntLow_Click();
            break;
        }
        default:
            break;
    }
}

// --- Options ------------------------------------------------------------------------------------

void LightOnlyWindow::writeOrQueue(int r) {
    PanelStateRec& P = PanelState();
    if (r == 0)
        WriteOrQueue({&P.PendingCommandWrite}, [this] { cmdSetCommand_Click(); });
    else
        WriteOrQueue({&P.PendingControlWrite}, [this] { cmdSetControl_Click(); });
}

void LightOnlyWindow::fieldOption(const RegisterField& field, int Index, bool yieldFirst) {
    PanelStateRec& P = PanelState();
    if (yieldFirst) Messages();
    P.RegShadow[field.reg] = field.apply(P.RegShadow[field.reg], Index);
    if (!yieldFirst) Messages();
    showRegister(field.reg);
    writeOrQueue(field.reg);
}

void LightOnlyWindow::OptMeasure_Click(int Index) {
    fieldOption(MeasureField(), Index, false);
}
void LightOnlyWindow::OptITime_Click(int Index) {
    if (Index >= 0 && Index < 4)
        if (const auto highMax = chip_.countHighMax[Index]) PanelState().CountHighMax = *highMax;
    fieldOption(resolutionField_, Index, true);
}
void LightOnlyWindow::OptGain_Click(int Index) {
    fieldOption(rangeField_, Index, false);
}
void LightOnlyWindow::OpInt_Click(int Index) {
    fieldOption(PersistenceField(), Index, false);
}

void LightOnlyWindow::ChkCommand_Click(int Index) {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();
    Messages();
    const bool on = ChkCommand.Value(Index) == 1;
    if (Index != 2) {
        P.RegShadow[0] = CommandBoxApply(P.RegShadow[0], Index, on);
        showRegister(0);
        if (chip_.modesFollowBoxes) commandBoxFollows(Index, on);
    } else if (!on) {
        P.InternalTiming = true;
        Label16->setText(QStringLiteral("Lux Reading"));
        Label17->setVisible(false);
        txtReading2->setVisible(false);
        txtReading3->setVisible(false);
        S.ReadCount = 2;
        OptGraph[0]->setText(QStringLiteral("Lux Count"));
        OptGraph.setValue(0, true);
        OptGraph[1]->setEnabled(false);
        OptGraph[2]->setEnabled(false);
        P.RegShadow[0] = CommandBoxApply(P.RegShadow[0], 2, false);
        showRegister(0);
        frItime->setVisible(true);
        P.WriteThrough = false;
        OptTimeBase.setValue(0, true);
        P.WriteThrough = true;
    } else {
        P.InternalTiming = false;
        Label16->setText(QStringLiteral("Calc. Reading"));
        Label17->setVisible(true);
        txtReading2->setVisible(true);
        txtReading3->setVisible(true);
        S.ReadCount = 4;
        OptGraph.setValue(2, true);
        OptGraph[0]->setText(QStringLiteral("Raw Lux Count"));
        for (int i = 0; i < 3; ++i) OptGraph[i]->setEnabled(true);
        P.WriteThrough = false;
        OptTimeBase.setValue(1, true);
        P.WriteThrough = true;
        P.RegShadow[0] = CommandBoxApply(P.RegShadow[0], 2, true);
        showRegister(0);
        frItime->setVisible(false);
    }
    writeOrQueue(0);
}

void LightOnlyWindow::commandBoxFollows(int Index, bool checked) {
    // Deselecting from code runs no handler; selecting "Power Down" runs its own when it was
    // not selected.
    if (Index == 0 && checked) {
        OptMeasure.setValue(2, false);
        OptMode.setValue(0, false);
    } else if (Index == 1 && checked) {
        OptMode.setValue(1, true);
    } else if (Index == 1) {
        OptMode.setValue(1, false);
        OptMeasure.setValue(2, false);
    }
}

void LightOnlyWindow::OptGraph_Click(int) {
    lnk::Shared().ReadCount = PanelState().InternalTiming ? 2 : 4;
}

void LightOnlyWindow::OptTimeBase_Click(int Index) {
    lnk::SharedState& S = lnk::Shared();
    Messages();
    const bool wasRunning = S.CollectRunning;
    S.CollectRunning = false;
    Messages();
    // The check box selects this option with WriteThrough cleared, so they do not drive each
    // other in a circle.
    if (PanelState().WriteThrough) ChkCommand.setValue(2, Index == 1 ? 1 : 0);
    writeOrQueue(0);
    if (wasRunning) {
        plot::RestorePlotBackground(*Picture1);
        cmdCollectData_Click();
    }
}

void LightOnlyWindow::OptMode_Click(int Index) {
    ToggleAdapterLeds();
    switch (Index) {
        case 0:
            LstMode2->setVisible(true);
            Messages();
            if (chip_.modesFollowBoxes) {
                // Normal measurement again: each box or option that changes writes or queues
                // register 0, and the last write goes out at once, also during a loop.
                PanelState().RegShadow[0] |= 0x08;
                ChkCommand.setValue(0, 0);
                ChkCommand.setValue(1, 0);
                OptMeasure.setValue(2, true);
                Messages();
                cmdSetCommand_Click();
            }
            break;
        case 1:
            ChkCommand.setValue(1, 1);
            if (chip_.modesFollowBoxes) OptMeasure.setValue(2, false);
            Messages();
            break;
        case 2: {
            LstMode2->setVisible(false);
            PanelStateRec& P = PanelState();
            if (WritesQueued()) {
                P.PendingCommandWrite = true;
                P.WritePending = true;
            } else {
                cmdSetCommand_Click();
                cmdRead_All_Click();
            }
            forms::PaintVerdict(LblCommTest, txtRegHex[0]->text() == txtRegRd[0]->text());
            LblCommTest->setVisible(true);
            break;
        }
        default:
            break;
    }
}

void LightOnlyWindow::LstDeviceSel_MouseUp() {
    SensorWindow::LstDeviceSel_MouseUp();
    for (int i : {0, 1})
        OptMeasure[i]->setVisible(std::find(chip_.measures.begin(), chip_.measures.end(), i) !=
                                  chip_.measures.end());
    OptMeasure[2]->setText(chip_.measureCaption);
    if (chip_.pickSelectsMeasure) OptMeasure.setValue(2, true);
}

void LightOnlyWindow::LstMode2_MouseUp() {
    lnk::Shared().CollectRunning = false;
    Messages();
    const int row = LstMode2->currentRow();
    if (row >= 0 && row < static_cast<int>(chip_.measures.size()))
        OptMeasure.setValue(chip_.measures[row], true);
    Messages(2);
}

void LightOnlyWindow::resetHalf(int checked) {
    PanelStateRec& P = PanelState();
    ChkCommand.setValue(0, checked);
    // A collection serves queued work only between its passes, and the reset waits inside one:
    // a half left queued would be overtaken by the next and never reach the chip.
    if (P.PendingCommandWrite && lnk::Shared().KeepConnected && !ExitPending()) {
        P.PendingCommandWrite = false;
        cmdSetCommand_Click();
    }
}

bool LightOnlyWindow::integrationWait() {
    return WaitTimedTicks(*Tmr_Integration, PanelState().ElapsedMs, 1000);
}

void LightOnlyWindow::Tmr_Integration_Timer() {
    PanelState().ElapsedMs += 25;
}

void LightOnlyWindow::cbReset_Click() {
    if (chip_.reset == LightOnlyChip::Reset::Timed) {
        // An Exit during the reset waits for it to return, and it returns at once.
        LoopScope resetting;
        cbReset->setText(QStringLiteral("Resetting ADC"));
        resetHalf(1);
        if (!integrationWait()) return;
        resetHalf(0);
        if (!integrationWait()) return;
        cbReset->setText(QStringLiteral("Reset"));
        return;
    }
    cbReset->setText(QStringLiteral("Resetting ADC"));
    ChkCommand.setValue(3, 1);
    platform::Sleep(250);
    Messages(2);
    ChkCommand.setValue(3, 0);
    platform::Sleep(50);
    Messages();
    cbReset->setText(QStringLiteral("Reset"));
}

// --- Interrupt limits, clear and pin --------------------------------------------------------------

void LightOnlyWindow::limitKeyPress(bool high, int& KeyAscii) {
    PanelStateRec& P = PanelState();
    bool& pending = high ? P.PendingHighLimitWrite : P.PendingLowLimitWrite;
    // A key in the box cancels a queued write of this limit until Enter queues it again.
    pending = false;
    if (KeyAscii != 13) return;
    forms::TextBox* box = high ? txtIUpperLimit : txtILowerLimit;
    const Limit which = high ? Limit::High : Limit::Low;
    const int32_t ceiling = chip_.limitCeiling;
    if (IsNumeric(box->text())) {
        const std::optional<int32_t> typed = forms::CLng(forms::Val(box->text()));
        bool accepted = false;
        int32_t v = 0;
        if (typed) {
            v = FloorTo256(*typed);
            if (v != *typed) box->setText(QString::number(v));
            accepted = LimitAccepted(which, v, ceiling);
        }
        if (!accepted) {
            forms::MsgBox(LimitMessage(which, ceiling), forms::vbOKOnly);
            box->setText(high ? QString::number(ceiling) : QStringLiteral("0"));
            return;
        }
        txtRegHex[high ? 2 : 3]->setText(lnk::Hex2(static_cast<uint32_t>(v / 256)));
    }
    WriteOrQueue({&pending}, [this, high] {
        if (high)
            cmdSetIntHigh_Click();
        else
            cmdSetIntLow_Click();
    });
}

void LightOnlyWindow::txtIUpperLimit_KeyPress(int& KeyAscii) {
    limitKeyPress(true, KeyAscii);
}
void LightOnlyWindow::txtILowerLimit_KeyPress(int& KeyAscii) {
    limitKeyPress(false, KeyAscii);
}

void LightOnlyWindow::cmdClearInt_Click() {
    WrapOpen();
    SendCommand(chip_.transfer, writeAddr(), kClearIntCommand);
    Blink(ShpInd[13]);
    // Where the read-back closes the link it comes before the disconnect.
    if (!ownLinks()) WrapClose();
    if (!lnk::Shared().CollectRunning) cmdRead_All_Click();
    PanelState().PendingClearInt = false;
    if (ownLinks()) WrapClose();
}

void LightOnlyWindow::cmdClrInt_Click() {
    PanelStateRec& P = PanelState();
    if (WritesQueued()) {
        P.PendingClearInt = true;
        P.PendingReadBack = true;
        P.WritePending = true;
        Messages();
        return;
    }
    cmdClearInt_Click();
    cmdSample_Portb_Click();
}

uint8_t LightOnlyWindow::Sample_PortB() {
    // The GPIO window opens and closes the link itself unless a loop holds it.
    if (chip_.pin == LightOnlyChip::PinSample::GpioWindow) return GpioExchange();
    WrapOpen();
    uint8_t portB = 0;
    {
        // Request and reply are one exchange: nothing else may use the record between them.
        forms::TransferScope exchange;
        lnk::Send(chip_.transfer, kPinSampleOutPipe, PinSampleRequest());
        portB = lnk::Receive(chip_.transfer, kPinSampleInPipe, kPinSampleReply)[0];
    }
    WrapClose();
    return portB;
}

void LightOnlyWindow::cmdSample_Portb_Click() {
    const uint8_t portB = Sample_PortB();
    txtPbInt->setText(lnk::Hex2(portB));
    // A failed read leaves zeros, which show the line as asserted.
    Paint(ShpINTexternal, PinAsserted(portB) ? ColorFail() : ColorOff());
}

void LightOnlyWindow::ChkIpol_Click() {
    if (ChkIpol->Value() == 1) {
        // A running collection samples the line on its passes.
        if (lnk::Shared().CollectRunning) return;
        TimerIPol->setEnabled(true);
        ChkIpol->setText(QStringLiteral("Polling INT Via Register"));
    } else {
        TimerIPol->setEnabled(false);
        ChkIpol->setText(QStringLiteral("Check to enable Interrupt Polling"));
        Messages();
        Paint(ShpISample, ColorOff());
    }
}

void LightOnlyWindow::TimerIPol_Timer() {
    const lnk::SharedState& S = lnk::Shared();
    const lnk::LinkState& L = lnk::Link();
    // A tick inside another operation's yield finds that operation's link open (or opening): it
    // reads on it and leaves it to its owner, whose own transfers would fail on a link closed
    // under them.
    const bool ownLink = !S.KeepConnected && !L.UsbOpened && !L.OpenInProgress;
    if (ownLink) WrapOpen();
    // An Exit in the open's yields has ended the program: the chip hears nothing more.
    if (forms::EndRequested()) {
        if (ownLink) WrapClose();
        return;
    }
    // Its own count byte: the data reads keep the ReadCount their timing set.
    const Reply r = readRegisters(kPairCount, kSetupRegister, kPairReply);
    Paint(ShpINt, (r[2] & kIntFlag) ? ColorFail() : ColorOff());
    Blink(ShpISample);
    Messages();
    if (ownLink) WrapClose();
}

}  // namespace panels::lo
