// Register access, options, the external resistor, the calculations and Test Comm of the
// TSR63120 window.
#include <algorithm>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/tool_windows.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "panels/tsr63120/tsr63120_protocol.h"
#include "platform/forms/convert.h"
#include "platform/forms/verdict.h"
#include "plot/modwaveform_als.h"

using namespace panels;
using namespace panels::t120;

namespace {

constexpr lnk::TransferKind kWindow = lnk::TransferKind::Window;

uint8_t writeAddr() {
    return AddressByte(Addr::Write);
}
uint8_t readAddr() {
    return AddressByte(Addr::Read);
}

// Option changes wait for a running loop (which holds the register image) while it collects or
// is being stopped. A stop request with no loop running (a failed single read leaves one) has
// nothing to wait for: the change is written at once.
bool writesQueued() {
    const lnk::SharedState& S = lnk::Shared();
    return S.CollectRunning || (S.AbortRequested && LoopRunning());
}

void showTwoDigits(forms::TextBox* box, uint8_t value) {
    box->setText(lnk::Hex2(value));
}

}  // namespace

// --- Writes and reads ------------------------------------------------------------------------

void frmTSR63120::cmdSetCommand_Click() {
    PanelStateRec& P = PanelState();
    Messages(2);
    WrapOpen();
    // The value comes from the text box, not from RegShadow, so a caller that changed the image
    // must put it in the box first, as commandUpdate does. Text that is not a hex number is sent
    // as 0.
    const auto value = static_cast<uint8_t>(lnk::HexToInt(txtRegHex[0]->text()).value_or(0) & 0xFF);
    SendRegisterWrite(kWindow, writeAddr(), kCommandRegister, {value});
    // The box may have been edited by hand, so the image takes over what was sent; the next option
    // change then starts from the chip's present command.
    P.RegShadow[0] = value;
    Blink(ShpInd[0]);
    WrapClose();
    // While a collection runs, the write goes out without a read-back, so LastReadStatus and the
    // read-back box keep their earlier contents.
    if (!lnk::Shared().CollectRunning) cmdRead_All_Click();
    P.PendingCommandWrite = false;
}

// Reads back at once or leaves the request for the running loop. PendingReadBack names the work
// and WritePending tells that some work is waiting, so both are set together.
void frmTSR63120::cmdRead_All_Click() {
    PanelStateRec& P = PanelState();
    if (writesQueued()) {
        P.PendingReadBack = true;
        P.WritePending = true;
        return;
    }
    Read_Registers();
}

// Makes two reads: the first, at kLimitRegister, supplies only the status that OptMode_Click
// judges, and the second fetches R0 for comparison with the box. Calling it directly skips the
// queueing check of cmdRead_All_Click.
void frmTSR63120::Read_Registers() {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();
    WrapOpen();
    S.ReadCount = kPairCount;
    const Reply status = SendRegisterRead(kWindow, kPairCount, readAddr(), kLimitRegister, kPairReply);
    P.LastReadStatus = status[0];
    Blink(ShpInd[4]);
    S.ReadCount = kPairCount;
    const Reply command = SendRegisterRead(kWindow, kPairCount, readAddr(), kCommandRegister, kPairReply);
    // Element 0 of a reply is the status byte, so R0 is element 1.
    showTwoDigits(txtRegRd[0], command[1]);
    // The comparison is between texts, so the box must hold the same two-digit form that Hex2
    // produces; the same value written differently counts as a mismatch.
    if (txtRegHex[0]->text() != txtRegRd[0]->text()) Paint(ShpInd[4], ColorFail());
    // ReadCount is shared with the later data reads. External timing needs 4 there, while internal
    // timing keeps the 2 set above.
    if (!P.InternalTiming) S.ReadCount = kExternalCount;
    P.PendingReadBack = false;
    WrapClose();
}

void frmTSR63120::cmdSetControl_Click() {
    Messages();
    Read_Command_Register();
}

// Works like the second half of Read_Registers but asks for one byte and leaves LastReadStatus
// alone. With internal timing it leaves ReadCount at 1, which Record_Triggered_Light_Count has to
// allow for.
void frmTSR63120::Read_Command_Register() {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();
    WrapOpen();
    S.ReadCount = kCommandCount;
    const Reply r = SendRegisterRead(kWindow, kCommandCount, readAddr(), kCommandRegister, kPairReply);
    showTwoDigits(txtRegRd[0], r[1]);
    Blink(ShpInd[4]);
    if (txtRegHex[0]->text() != txtRegRd[0]->text()) Paint(ShpInd[4], ColorFail());
    if (!P.InternalTiming) S.ReadCount = kExternalCount;
    P.PendingReadBack = false;
    WrapClose();
}

// Shows the result bytes as they are, low byte in box 4 and high byte in box 5, without storing a
// sample. ReadCount becomes 2 even with external timing.
void frmTSR63120::cmdRead_ADC_Click() {
    WrapOpen();
    lnk::Shared().ReadCount = kPairCount;
    const Reply r = SendRegisterRead(kWindow, kPairCount, readAddr(), kResultRegister, kDataReply);
    showTwoDigits(txtRegRd[4], r[1]);
    showTwoDigits(txtRegRd[5], r[2]);
    Blink(ShpInd[8]);
    Blink(ShpInd[9]);
    WrapClose();
}

// Makes the same request as cmdRead_ADC_Click, since the timer count is delivered in the same
// result registers; only the boxes and indicators differ. OptITime_Click enables one of the two
// buttons at a time.
void frmTSR63120::cmdReadTB_Click() {
    WrapOpen();
    lnk::Shared().ReadCount = kPairCount;
    const Reply r = SendRegisterRead(kWindow, kPairCount, readAddr(), kResultRegister, kDataReply);
    showTwoDigits(txtRegRd[6], r[1]);
    showTwoDigits(txtRegRd[7], r[2]);
    Blink(ShpInd[10]);
    Blink(ShpInd[11]);
    WrapClose();
}

// Takes one reading for the loop and files it by the readout flags: ADC counts go to SampleBuf,
// timer counts to SampleBuf2. It clears Triggered at the end, which Trig_TSR6310X set.
void frmTSR63120::Record_Triggered_Light_Count() {
    PanelStateRec& P = PanelState();
    WrapOpen();
    // The one-byte read-back leaves a count of 1 behind: the reading still needs both bytes.
    const uint8_t count = DataReadCount(lnk::Shared().ReadCount, kPairCount);
    const Reply r = SendRegisterRead(kWindow, count, readAddr(), kResultRegister, kDataReply);
    const int32_t value = Result(r[1], r[2]);
    // The index is held inside the buffer: once SampleCount passes kSampleLast, each new reading
    // overwrites the last slot.
    const auto i = static_cast<size_t>(std::clamp(P.SampleCount, 0, kSampleLast));
    int32_t v = 0;
    if (P.AdcReadout) {
        P.SampleBuf[i] = value;
        txtSampleByte[0]->setText(lnk::HexU(r[0]));
        txtSampleByte[1]->setText(lnk::Hex2(r[1]));
        txtSampleByte[2]->setText(lnk::HexU(r[2]));
        // The high byte goes first and the low byte must keep two digits: high 1 and low 5 join as
        // 105, which is 261 = 1 * 256 + 5. Without the padding they would read 15, which is 21.
        QString hex = txtSampleByte[2]->text() + txtSampleByte[1]->text();
        txtADHex->setText(hex);
        lnk::HexStrToLong(hex, v);
        txtADDec->setText(QString::number(v));
    }
    if (P.TimeBaseReadout) {
        P.SampleBuf2[i] = value;
        txtSampleByte[3]->setText(lnk::Hex2(r[1]));
        txtSampleByte[4]->setText(lnk::HexU(r[2]));
        QString hex = txtSampleByte[4]->text() + txtSampleByte[3]->text();
        txtICycHex->setText(hex);
        lnk::HexStrToLong(hex, v);
        txtICYCDec->setText(QString::number(v));
    }
    const QString dec = txtICYCDec->text();
    if (dec == QStringLiteral("000") || dec == QStringLiteral("00")) txtICYCDec->setText(QStringLiteral("0"));
    const QString hex = txtICycHex->text();
    if (hex == QStringLiteral("000") || hex == QStringLiteral("0")) txtICycHex->setText(QStringLiteral("00"));
    WrapClose();
    P.Triggered = false;
}

void frmTSR63120::cmdSync_Click() {
    WrapOpen();
    SendCommand(kWindow, writeAddr(), kSyncCommand);
    Blink(ShpInd[12]);
    WrapClose();
}

// Starts or ends an external integration with a sync command. With internal timing the chip times
// itself, so nothing is sent and only the flag is set.
void frmTSR63120::Trig_TSR6310X() {
    PanelStateRec& P = PanelState();
    if (!P.InternalTiming) {
        WrapOpen();
        Blink(ShpInd[12]);
        SendCommand(kWindow, writeAddr(), kSyncCommand);
        WrapClose();
    }
    P.Triggered = true;
}

// --- Options ----------------------------------------------------------------------------------

void frmTSR63120::commandUpdate(bool commandFlag, bool controlFlag) {
    PanelStateRec& P = PanelState();
    Messages();
    // The box must show the new image before the write, because cmdSetCommand_Click sends what the
    // box says.
    txtRegHex[0]->setText(lnk::Hex2(P.RegShadow[0]));
    if (writesQueued()) {
        // The flags are only set here, never cleared, so several changes made during a loop add
        // up. The image already holds all of them, and one later write of it covers them.
        if (commandFlag) P.PendingCommandWrite = true;
        if (controlFlag) P.PendingControlWrite = true;
        P.WritePending = true;
        return;
    }
    // Both flags lead to the same single register, so an immediate write ignores which of them was
    // given.
    cmdSetCommand_Click();
}

// Changes the image only. Nothing reaches the chip until commandUpdate is called, so each handler
// calls that afterwards.
void frmTSR63120::applyField(const RegisterField& field, int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[0] = field.apply(P.RegShadow[0], Index);
}

void frmTSR63120::OptPwr_Click(int Index) {
    applyField(PowerField(), Index);
    commandUpdate(true, false);
}

void frmTSR63120::OptMeasQty_Click(int Index) {
    // One shot: the collection re-sends the command register on every pass.
    const bool oneShot = Index == 1;
    ChkOneShot->setVisible(oneShot);
    ChkOneShot->setValue(oneShot ? 1 : 0);
    txtOneShotDelay->setVisible(oneShot);
    applyField(QuantityField(), Index);
    commandUpdate(true, true);
}

void frmTSR63120::setRightLabels() {
    PanelState().ValueLabels2 = CountLabels(forms::Val(txtScale2->text()));
}

void frmTSR63120::OptMeasure_Click(int Index) {
    PanelStateRec& P = PanelState();
    applyField(MeasureField(), Index);
    // Index 1 is visible light, the only choice with a lux reading; the scale texts below depend
    // on this flag.
    P.LuxMode = Index == 1;
    commandUpdate(true, false);
    if (Index == 1) {
        P.UnitLabel = QStringLiteral("Lux");
        txtCaclulated_Lux->setVisible(true);
        Label28->setVisible(true);
        OptGraph[0]->setText(QStringLiteral("ADC-Visible Light"));
        OptGraph[1]->setEnabled(true);
    } else if (Index == 2) {
        txtCaclulated_Lux->setVisible(false);
        Label28->setVisible(false);
        OptGraph[1]->setEnabled(false);
        OptGraph[0]->setText(QStringLiteral("ADC-IR"));
        P.UnitLabel = P.UnitLabel2 = QStringLiteral("AD Cnt");
    }
    txtScale2->setText(QString::number(P.FullScaleCount));
    txtScale->setText(QString::number(P.FullScaleCount));
    // The labels are computed from the text of txtScale2, so that box has to be filled first.
    setRightLabels();
    // In lux mode the left scale is the range caption instead of the count. With the time base the
    // count is 0, and the scale stays at 0.
    if (P.LuxMode && P.FullScaleCount != 0) txtScale->setText(OptGain[P.GainIndex]->text());
    cmdScale_Click();
}

// Sets up the window for a resolution or an external timing choice. The timing flags and the
// full-scale count are updated before the command is written and the calculations are redone,
// because both of those steps read them.
void frmTSR63120::OptITime_Click(int Index) {
    PanelStateRec& P = PanelState();
    const TimingChoice& t = Timing(Index);
    txtTimeBaseReading->setVisible(false);
    Label16->setVisible(false);
    const auto showSyncs = [this](bool on) {
        for (int i = 0; i < 2; ++i) {
            ChkSync.setValue(i, on ? 1 : 0);
            ChkSync[i]->setVisible(on);
            txtDelaySync[i]->setVisible(on);
        }
    };
    const auto adcButtons = [this, &P](bool adc) {
        P.AdcReadout = adc;
        P.TimeBaseReadout = !adc;
        cmdRead_ADC->setEnabled(adc);
        cmdReadTB->setEnabled(!adc);
    };
    if (t.internal) {
        P.InternalTiming = true;
        OptGraph[2]->setEnabled(false);
        ChkExternalTime.setValue(2, 0);
        adcButtons(true);
        showSyncs(false);
    }
    applyField(TimingField(), Index);
    txt2N->setText(t.countText);
    P.FullScaleCount = t.fullScaleCount;
    // Only the four internal choices carry an interval; the external ones leave the user's value
    // in place.
    if (t.interval) txtInterval->setText(*t.interval);
    if (!t.internal) {
        showSyncs(true);
        P.InternalTiming = false;
        ChkExternalTime.setValue(2, 1);
        if (t.timeBase) {
            adcButtons(false);
            txtTimeBaseReading->setVisible(true);
            Label16->setVisible(true);
            OptGraph[2]->setEnabled(true);
        } else if (!lnk::Shared().CollectRunning) {
            // A running collection keeps what its triggered readings store.
            adcButtons(true);
        }
    }
    // InternalTiming must be settled by now: the read-back after this write uses it to choose the
    // ReadCount it leaves behind.
    commandUpdate(true, false);
    Frame7_Click();

    txtScale2->setText(QString::number(P.FullScaleCount));
    if (!P.LuxMode) txtScale->setText(txtScale2->text());
    P.UnitLabel2 = QStringLiteral("AD Cnt");
    P.UnitLabel = P.LuxMode ? QStringLiteral("Lux") : QStringLiteral("AD Cnt");
    setRightLabels();
    if (P.LuxMode && P.FullScaleCount != 0) {
        // Same scaling as the range captions: a range of 4000 lux at 250000 ohms gives 4000 *
        // 500000 / 250000 = 8000.
        const double lux =
            P.RangeLux[static_cast<size_t>(P.GainIndex & 3)] * kReferenceOhms / EffectiveRext(P.RextOhms);
        txtScale->setText(QString::number(lux, 'g', 15));
    }
    cmdScale_Click();
}

void frmTSR63120::OptGain_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[0] = RangeField(P.RextOhms).apply(P.RegShadow[0], Index);
    Messages();
    // Must precede Frame7_Click, which picks the caption for the lux factor through GainIndex.
    P.GainIndex = static_cast<int16_t>(Index);
    commandUpdate(false, true);
    Frame7_Click();
    if (P.LuxMode) txtScale->setText(OptGain[Index]->text());
    cmdScale_Click();
}

void frmTSR63120::setRangeCaptions() {
    for (int i = 0; i < 4; ++i) OptGain[i]->setText(RangeCaption(PanelState().RextOhms, i));
}

// Changes the scale without touching the range bits. The captions are renewed before Frame7_Click
// because the full-scale lux is parsed from them: 100000 ohms turns 1000 into 5000 and 64000 into
// 320000.
void frmTSR63120::OptREXT_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.RextOhms = kRextOhms[static_cast<size_t>(std::clamp(Index, 0, 2))];
    txtREXT->setText(QString::number(P.RextOhms, 'f', 0));
    setRangeCaptions();
    Frame7_Click();
    // The chip sees no difference: the present range is applied again for the new scale.
    OptGain_Click(P.GainIndex);
}

// Recomputes the timing and lux texts from the resistor, full-scale count and selected caption, so
// all three must be current. A resistor of 0 is replaced in the panel state too, not just for this
// calculation.
void frmTSR63120::Frame7_Click() {
    PanelStateRec& P = PanelState();
    P.RextOhms = EffectiveRext(P.RextOhms);
    const Calculation c = Calculate(P.RextOhms, P.FullScaleCount, OptGain[P.GainIndex]->text());
    txtClockCounts2->setText(c.clockCounts);
    txtFOSC_Freq->setText(c.frequency);
    txtFoscPeriod->setText(c.period);
    txtCalcITIme->setText(c.integration);
    Messages();
    txtFSR->setText(c.fullScale);
    txtFSR2->setText(txtFSR->text());
    // With the time base's count of 0 the factor stays as it was.
    if (c.luxPerCount) {
        LuxPerCount = *c.luxPerCount;
        txtLFactor->setText(c.luxFactor);
    }
}

void frmTSR63120::OptGraph_Click(int Index) {
    plot::WaveformState& W = plot::Waveform();
    // Index 0 scales the plot by counts and index 1 by the left-hand scale. Text that cannot be
    // converted keeps the previous maximum, as does any other index.
    if (Index == 0) W.ScaleMax = forms::CLng(forms::Val(txtScale2->text())).value_or(W.ScaleMax);
    if (Index == 1) W.ScaleMax = forms::CLng(forms::Val(txtScale->text())).value_or(W.ScaleMax);
    lnk::Shared().ReadCount = PanelState().InternalTiming ? kPairCount : kExternalCount;
}

void frmTSR63120::OptMode_Click(int Index) {
    // Only option 2 acts, as the communication test; the others return before anything is sent.
    if (Index != 2) return;
    PanelStateRec& P = PanelState();
    ToggleAdapterLeds();
    if (writesQueued()) {
        P.PendingCommandWrite = true;
        P.WritePending = true;
    } else {
        // No collection is running on this branch, so the write is followed by a read-back that
        // renews LastReadStatus before the verdict is painted.
        cmdSetCommand_Click();
    }
    // The read-back that followed the write: both data bytes read is a good link.
    forms::PaintVerdict(LblCommTest, P.LastReadStatus == kBothBytesRead);
    LblCommTest->setVisible(true);
    OptMode.setValue(2, false);
    Messages();
}
