// Register access, readings and options of the light-and-proximity window.
#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/tool_windows.h"
#include "panels/common/window_handlers.h"
#include "panels/lightprox/lightprox_protocol.h"
#include "panels/lightprox/lightprox_window.h"
#include "platform/forms/convert.h"
#include "platform/forms/verdict.h"
#include "plot/modwaveform_als.h"

namespace panels::lp {

namespace {
// Fetched from the shared state at each call, so a changed address applies from the next transfer.
// Writes use it as well as reads.
uint8_t readAddr() {
    return lnk::Shared().I2cReadAddr;
}
}  // namespace

// Reads the command and control registers in one transfer, shows them, and marks a register whose
// value differs from the one in its write box. Byte 0 of the reply is the adapter's status; the
// register values follow in bytes 1 and 2.
void LightProxWindow::Read_Registers() {
    PanelStateRec& P = PanelState();
    WrapOpen();
    lnk::Shared().ReadCount = 2;
    const Reply r = SendRegisterRead(2, readAddr(), 0, 3);
    // Kept for OptMode_Click, which judges the connection by it.
    P.LastReadStatus = r[0];
    // Both lamps blink before either is compared.
    Frame2->txtRegRd[0]->setText(lnk::Hex2(r[1]));
    Frame2->txtRegRd[1]->setText(lnk::Hex2(r[2]));
    Blink(ShpInd[4]);
    Blink(ShpInd[5]);
    // Texts are compared, not numbers, so an entry must be spelled the way Hex2 spells it. Only a
    // mismatch paints here; a match leaves the lamp's colour as it is.
    for (int reg : {0, 1})
        if (Frame2->txtRegHex[reg]->text() != Frame2->txtRegRd[reg]->text())
            Paint(Frame2->ReadLamp(reg), ColorFail());
    // Cleared here so that a direct read also settles one that was queued, and ServeQueued does
    // not repeat it.
    P.PendingReadBack = false;
    WrapClose();
}

void LightProxWindow::cmdRead_All_Click() {
    ReadBackOrQueue([this] { Read_Registers(); });
}

// Sends what stands in the first write box, not RegShadow[0]. Callers that change the shadow must
// therefore bring it into the box first, as writeOrQueueCommand does with showRegister(0).
void LightProxWindow::cmdSetCommand_Click() {
    PanelStateRec& P = PanelState();
    Messages(2);
    WrapOpen();
    const uint8_t value = Frame2->WriteValue(0);
    SendRegisterWrite(readAddr(), 0, {value});
    // The shadow takes the value just sent, so a command typed by hand becomes the base on which
    // the options later change single fields.
    P.RegShadow[0] = value;
    Blink(ShpInd[0]);
    WrapClose();
    // During a run the read-back is left out, so a queued write costs the pass one transfer and
    // not two.
    if (!lnk::Shared().CollectRunning) cmdRead_All_Click();
    P.PendingCommandWrite = false;
}

// Works like cmdSetCommand_Click for register 1. Where both are due, the caller sets the order;
// neither calls the other.
void LightProxWindow::cmdSetControl_Click() {
    PanelStateRec& P = PanelState();
    Messages(3);
    WrapOpen();
    const uint8_t value = Frame2->WriteValue(1);
    SendRegisterWrite(readAddr(), 1, {value});
    P.RegShadow[1] = value;
    Blink(ShpInd[1]);
    WrapClose();
    if (!lnk::Shared().CollectRunning) cmdRead_All_Click();
    P.PendingControlWrite = false;
}

void LightProxWindow::txtRegHex_KeyPress(int Index, int& KeyAscii) {
    // Only Enter (13) sends the entry; other keys just edit the text.
    if (KeyAscii != 13) return;
    const int value = Frame2->UpperCaseEntry(Index);
    if (Index == 0) {
        // Typed commands bypass OptMeasure_Click, so the once-only flag is derived from the value:
        // 0x4F still counts as once, 0x50 and above as continuous. The flags for the kind of
        // reading stay as the last option set them.
        PanelState().OnceMode = value < 0x50;
        cmdSetCommand_Click();
    } else if (Index == 1) {
        cmdSetControl_Click();
    }
}

// The number of bytes comes from the shared ReadCount, so a caller that needs exactly the two data
// bytes must set it to 2 right before the call.
lnk::Reply LightProxWindow::readData() {
    return SendRegisterRead(lnk::Shared().ReadCount, readAddr(), kDataRegister, 5);
}

// Takes the direct reading of a sampling pass from the data register and shows it as bytes, hex
// and decimal. It leaves ReadCount as it finds it.
void LightProxWindow::Record_Triggered_Light_Count() {
    PanelStateRec& P = PanelState();
    WrapOpen();
    const Reply r = readData();
    const int32_t count = DecodeReading(r[2], r[1], P.ProxMode);
    // An index outside the buffer goes to the nearest end, so once SampleCount passes kSampleLast
    // the last element is overwritten.
    P.SampleBuf[std::clamp(P.SampleCount, 0, kSampleLast)] = count;
    txtReading->setText(forms::Str(count));
    txtSampleByte[0]->setText(lnk::HexU(r[0]));
    txtSampleByte[1]->setText(lnk::Hex2(r[1]));
    txtSampleByte[2]->setText(lnk::HexU(r[2]));
    // High byte first. The low byte needs its two digits: 0x12 and 0x05 must join to 1205, while
    // an unpadded 5 would give 125.
    txtADHex->setText(txtSampleByte[2]->text() + txtSampleByte[1]->text());
    txtADDec->setText(QString::number(count));
    WrapClose();
    P.Triggered = false;
}

void LightProxWindow::cmdRead_ADC_Click() {
    WrapOpen();
    lnk::Shared().ReadCount = 2;
    const Reply r = readData();
    Frame2->ShowReadRow(0, r[1], r[2]);
    WrapClose();
}

// The same transfer as cmdRead_ADC_Click, shown in the second row. What the data register holds
// depends on the measurement mode, and selectAdcReadout enables only the button that fits it.
void LightProxWindow::cmdReadTB_Click() {
    WrapOpen();
    lnk::Shared().ReadCount = 2;
    const Reply r = readData();
    Frame2->ShowReadRow(1, r[1], r[2]);
    WrapClose();
}

void LightProxWindow::cmdSync_Click() {
    SendSyncCommand(readAddr(), ShpInd[12]);
}

void LightProxWindow::Trig_TSR6310X() {
    TriggerConversion(readAddr(), ShpInd[12]);
}

// --- Options ---------------------------------------------------------------------------------

void LightProxWindow::writeOrQueueCommand() {
    PanelStateRec& P = PanelState();
    // Must precede the write, because cmdSetCommand_Click takes its value from Frame2.
    showRegister(0);
    WriteOrQueue({&P.PendingCommandWrite}, [this] { cmdSetCommand_Click(); });
}

void LightProxWindow::writeOrQueueControlFirst() {
    PanelStateRec& P = PanelState();
    showRegister(1);
    // Both flags are queued together, and ServeQueued then writes control before command, just as
    // the direct path does. The command goes last so that it follows the new control settings.
    WriteOrQueue({&P.PendingControlWrite, &P.PendingCommandWrite}, [this] {
        cmdSetControl_Click();
        cmdSetCommand_Click();
    });
}

void LightProxWindow::selectAdcReadout(bool adc) {
    // The readout is fixed for the length of a run; a call during one changes neither the flags
    // nor the buttons.
    if (lnk::Shared().CollectRunning) return;
    PanelStateRec& P = PanelState();
    P.AdcReadout = adc;
    P.TimeBaseReadout = !adc;
    cmdRead_ADC->setEnabled(adc);
    cmdReadTB->setEnabled(!adc);
}

QString LightProxWindow::fullScaleText() const {
    const PanelStateRec& P = PanelState();
    if (P.LuxMode) {
        const int idx = std::clamp<int>(P.RangeIndex, 0, 3);
        // The range's lux value holds for a resistor of 500000 ohms and scales inversely with it,
        // so 250000 ohms doubles the full scale. The product is formed in double because 10000 *
        // 500000 already exceeds 32 bits. A result too large for a Long shows as 0.
        return QString::number(forms::CLng(double(P.RangeLux[idx]) * 500000 / P.RextOhms).value_or(0));
    }
    return QString::number(P.FullScaleCount);
}

// Reads txtScale2, so callers set that box first. One is added so that the labels divide a round
// span: a full scale of 65535 gives 65536. If the text gives no usable number the old maximum
// stays.
void LightProxWindow::rightLabelsFromFullScale() {
    PanelStateRec& P = PanelState();
    plot::WaveformState& W = plot::Waveform();
    W.ScaleMax = forms::CLng(forms::Val(Chart->txtScale2->text()) + 1).value_or(W.ScaleMax);
    FillValueLabels(P.ValueLabels2, 0, W.ScaleMax);
}

// Switches the window to one operation: first the mode flags, then captions and frames, then both
// scales, and last the command. An index without an operation or without an element leaves
// everything untouched.
void LightProxWindow::OptMeasure_Click(int Index) {
    PanelStateRec& P = PanelState();
    const Operation* op = OperationOf(Index);
    // An element the layout lacks is no choice of this window.
    if (!op || !OptMeasure.Exists(Index)) return;
    P.OnceMode = true;
    // All the flags are cleared together because TakeSample combines them; one left over from the
    // previous operation would select the wrong kind of reading.
    P.ProxMode = P.ProxIrMode = P.ProxAdjMode = P.LuxMode = false;
    Chart->txtScaleMin->setText(QStringLiteral("0"));
    plot::Waveform().ScaleMin = 0;
    // Only the operation's bits are replaced; the other settings in the command register are kept.
    P.RegShadow[0] = OperationField().apply(P.RegShadow[0], Index);
    P.ProxMode = op->reading == Reading::Proximity;
    P.ProxIrMode = op->reading == Reading::ProxIr;
    P.LuxMode = op->reading == Reading::Lux;
    FrProxIRStab->setVisible(false);
    Frame14->setVisible(false);

    const bool lux = P.LuxMode;
    Label16->setText(lux ? QStringLiteral("Lux Reading") : QStringLiteral("ADC Reading"));
    Label36->setVisible(lux);
    // The raw count is displayed only next to a lux value. In other modes the box is hidden but
    // still filled, since the readings write their counts to it.
    txtADCRaw->setVisible(lux);
    P.UnitLabel = lux ? QStringLiteral("Lux") : QStringLiteral("AD Cnt");
    P.UnitLabel2 = QStringLiteral("AD Cnt");
    Frame9->setVisible(false);
    Frame10->setVisible(false);
    if (P.ProxIrMode) {
        Label16->setText(QStringLiteral("Prox-IR"));
        P.UnitLabel = P.UnitLabel2 = QStringLiteral("Prox-IR");
        Frame10->setVisible(true);
        if (!P.DeveloperView) Frame9->setVisible(true);
    }
    Frame3->setTitle(op->loopCaption);
    P.OnceMode = op->once;
    // Only the adjusted operation shows the adjustment frames.
    const bool adjusted = op->adjusted;
    P.ProxAdjMode = adjusted;
    if (adjusted) Label16->setText(QStringLiteral("Prox-IR-ADJ"));
    fraPROXADJ->setVisible(adjusted);
    Frame12->setVisible(adjusted);
    OptGraph[0]->setText(adjusted       ? QStringLiteral("Prox-IR-ADJ")
                         : P.ProxIrMode ? QStringLiteral("Prox-IR")
                         : lux          ? QStringLiteral("Lux Count")
                                        : QStringLiteral("ADC Count"));

    Chart->txtScale->setText(QString::number(P.FullScaleCount));
    Chart->txtScaleMin->setText(QStringLiteral("0000"));
    plot::Waveform().ScaleMin = 0;
    // Replaces the count scale just set, so the left axis is in lux while txtScale2 keeps the
    // full-scale count.
    if (lux) Chart->txtScale->setText(fullScaleText());
    Chart->txtScale2->setText(QString::number(P.FullScaleCount));
    rightLabelsFromFullScale();
    if (P.ProxScheme == 1 && (P.ProxMode || P.ProxIrMode)) {
        // A signed proximity reading: the operation keeps scheme 1 and a scale around zero.
        P.RegShadow[0] = SchemeField().apply(P.RegShadow[0], 1);
        const QString full = QString::number(P.FullScaleCount);
        Chart->txtScale->setText(full);
        Chart->txtScaleMin->setText(QStringLiteral("-") + full);
        // Overrides the maximum that rightLabelsFromFullScale set one higher, so the scale is
        // symmetric: -65535 to 65535 for a full scale of 65535.
        plot::Waveform().ScaleMax = P.FullScaleCount;
        plot::Waveform().ScaleMin = -P.FullScaleCount;
    }
    Chart->cmdScale_Click();

    // Comes after the scheme has been applied, so the operation and its scheme reach the chip in
    // one write.
    writeOrQueueCommand();
    Label9_0->setText(P.OnceMode ? QStringLiteral("Delay Command to Sample")
                                 : QStringLiteral("Delay Between Samples"));
}

bool LightProxWindow::SelectPowerDownFallback() {
    // A negative index means that this layout has no such option; the false result tells the
    // caller that nothing was selected.
    if (layout_.powerDownFallback < 0) return false;
    return SelectAndCall(OptMeasure, layout_.powerDownFallback, [this](int i) { OptMeasure_Click(i); });
}

void LightProxWindow::OptExtTime_Click(int Index) {
    PanelStateRec& P = PanelState();
    // The field starts at internal timing, and only the external branch sets it again. The cleared
    // value must be in place before OptMeasMode_Click is called below, as that handler may send
    // the command itself.
    P.RegShadow[0] = TimingField().apply(P.RegShadow[0], 0);
    if (Index == 0) {
        P.ExternalTiming = false;
        ChkEOC1[0]->setVisible(false);
        txtSync1Delay[0]->setVisible(false);
        // The time base can only be chosen under external timing, so the option is locked and the
        // selection moved to ADC.
        OptMeasMode[1]->setEnabled(false);
        SelectAndCall(OptMeasMode, 0, [this](int i) { OptMeasMode_Click(i); });
        Messages();
        P.InternalTiming = true;
    } else {
        P.RegShadow[0] = TimingField().apply(P.RegShadow[0], 1);
        P.InternalTiming = false;
        P.ExternalTiming = true;
        ChkEOC1[0]->setVisible(true);
        txtSync1Delay[0]->setVisible(true);
        OptMeasMode[1]->setEnabled(true);
    }
    selectAdcReadout(true);
    writeOrQueueCommand();
}

void LightProxWindow::OptMeasMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[0] = MeasurementModeField().apply(P.RegShadow[0], Index == 1 ? 1 : 0);
    Label3_0->setText(Index == 1 ? QStringLiteral("Time Base") : QStringLiteral("ADC"));
    OptGraph[0]->setText(Index == 1 ? QStringLiteral("TB Count") : QStringLiteral("ADC Count"));
    // OptGraph_Click later derives the number of bytes to read from this flag.
    P.InternalTiming = Index != 1;
    selectAdcReadout(Index != 1);
    writeOrQueueCommand();
}

void LightProxWindow::OptIRMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    plot::WaveformState& W = plot::Waveform();
    const bool signedScheme = Index == 1;
    P.RegShadow[0] = SchemeField().apply(P.RegShadow[0], signedScheme ? 1 : 0);
    P.ProxScheme = signedScheme ? 1 : 0;
    // The scheme brings a fixed scale of 25000, signed or not, whatever the resolution. Choosing
    // an operation afterwards replaces it with one based on FullScaleCount.
    Chart->txtScale->setText(QStringLiteral("25000"));
    Chart->txtScaleMin->setText(signedScheme ? QStringLiteral("-25000") : QStringLiteral("0000"));
    W.ScaleMin = signedScheme ? -25000 : 0;
    W.ScaleMax = 25000;
    Chart->cmdScale_Click();
    writeOrQueueCommand();
}

void LightProxWindow::OptGainMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.AutoGain = Index == 1;
    // One automatic switch at a time: the IR current goes back to manual.
    if (P.AutoGain) OptIRDRMode.setValue(0, true);
    // Both automatic switches share Frame14. Its visibility is set last because OptIRDRMode_Click
    // hides the frame when it runs for the manual choice.
    Frame14->setVisible(P.AutoGain);
}

void LightProxWindow::OptIRDRMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.AutoIrdr = Index == 1;
    if (P.AutoIrdr) OptGainMode.setValue(0, true);
    Frame14->setVisible(P.AutoIrdr);
}

void LightProxWindow::OptGraph_Click(int) {
    // Two bytes with internal timing, otherwise four. Handlers that need exactly two set the count
    // themselves.
    lnk::Shared().ReadCount = PanelState().InternalTiming ? 2 : 4;
}

// Stops a running collection and starts it afresh, so that the new time base applies from the
// first point.
void LightProxWindow::OptTimeBase_Click(int) {
    lnk::SharedState& S = lnk::Shared();
    Messages();
    // Remembered before the flag is cleared, and after the messages have run, so a stop already
    // waiting in the queue counts as not running and no new run begins.
    const bool wasRunning = S.CollectRunning;
    S.CollectRunning = false;
    Messages();
    if (!wasRunning) return;
    plot::RestorePlotBackground(*Picture1);
    cmdCollectData_Click();
}

void LightProxWindow::OptITime_Click(int Index) {
    PanelStateRec& P = PanelState();
    // A resolution applies to internal timing, so that is selected first. Its handler works on the
    // command register; the changes below concern the control register.
    SelectAndCall(OptExtTime, 0, [this](int i) { OptExtTime_Click(i); });
    const Resolution& res = ResolutionOf(Index);
    P.RegShadow[1] = ResolutionField().apply(P.RegShadow[1], Index);
    P.AdcBits = res.bits;
    P.FullScaleCount = res.fullScale;
    P.ConversionDelayMs = res.delayMs;
    P.InternalTiming = true;
    selectAdcReadout(true);

    showRegister(1);
    if (WritesQueued()) {
        // Both writes are left to ServeQueued, since the return to internal timing may have
        // changed the command register too.
        P.PendingCommandWrite = P.PendingControlWrite = P.WritePending = true;
    } else {
        // The read-back after the first write can still find the old control value and mark a
        // mismatch, so both read-back lamps are hidden until the second write is done.
        ShpInd[5]->setVisible(false);
        ShpInd[4]->setVisible(false);
        cmdSetCommand_Click();
        cmdSetControl_Click();
        ShpInd[5]->setVisible(true);
        ShpInd[4]->setVisible(true);
    }
    // The interval is 2 ms longer than the conversion: a delay of 100 ms gives an interval of 102
    // ms.
    Chart->txtInterval->setText(QString::number(res.delayMs + 2));
    txtSampling_Delay->setText(QString::number(res.delayMs));

    Chart->txtScale2->setText(QString::number(P.FullScaleCount));
    rightLabelsFromFullScale();
    Chart->txtScale->setText(fullScaleText());
    Chart->cmdScale_Click();
}

void LightProxWindow::OptGain_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[1] = RangeField().apply(P.RegShadow[1], Index);
    P.KFactor = 1;
    Messages();
    // Set before fullScaleText is called below, which looks up the lux value of the range by
    // RangeIndex.
    P.GainIndex = P.RangeIndex = static_cast<int16_t>(Index);
    writeOrQueueControlFirst();
    Messages();
    Chart->txtScale->setText(fullScaleText());
    Chart->cmdScale_Click();
    Chart->cmdWaveformINit_Click();
    Messages();
}

// Changes only the shadow and lets the messages run; the caller still has to send the register,
// and does so through writeOrQueueControlFirst.
void LightProxWindow::controlOption(const RegisterField& field, int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[1] = field.apply(P.RegShadow[1], Index);
    Messages();
}

void LightProxWindow::OptMFreq_Click(int Index) {
    controlOption(ModulationField(), Index);
    writeOrQueueControlFirst();
}

void LightProxWindow::OptPSrc_Click(int Index) {
    controlOption(DriverCurrentField(), Index);
    // The choice is also kept as a plain index, so it need not be extracted from the register
    // bits.
    PanelState().IrdrIndex = static_cast<int16_t>(Index);
    writeOrQueueControlFirst();
}

void LightProxWindow::OptMode_Click(int Index) {
    // Only element 2 acts, and it works as a push button: the selection is taken back at the end
    // so that it can be clicked again.
    if (Index != 2) return;
    PanelStateRec& P = PanelState();
    ToggleAdapterLeds();
    WriteOrQueue({&P.PendingCommandWrite}, [this] { cmdSetCommand_Click(); });
    // Only the adapter's status of a read that delivered both bytes is good.
    showCommTest(P.LastReadStatus == 2);
    LblCommTest->setVisible(true);
    OptMode.setValue(2, false);
    Messages();
}

void LightProxWindow::showCommTest(bool good) {
    forms::PaintVerdict(LblCommTest, good);
}

}  // namespace panels::lp
