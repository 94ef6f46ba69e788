// The collection of the light-and-proximity window on the common skeleton, the paired Prox-IR
// measurement, the stops, the recording and the timers.
#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/collect_loop.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/loop_pass.h"
#include "panels/common/measurement_file.h"
#include "panels/common/paired_sample_steps.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"
#include "panels/lightprox/ALS_Batch.h"
#include "panels/lightprox/lightprox_protocol.h"
#include "panels/lightprox/lightprox_window.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/doevents.h"
#include "plot/modwaveform_als.h"

namespace panels::lp {

namespace {

// Both stops let the messages run this often before the sample loop is told.
constexpr int kStopYields = 100;

// A box of whole milliseconds; a text beyond 32 bits keeps the value it had.
int32_t boxMs(const forms::TextBox* box, int32_t& last) {
    // The last good value is kept by the caller, one variable for each box. With 200 remembered, a
    // text of 5000000000 gives 200 again. Before any good value the result is 0, which SleepForBox
    // takes as no delay.
    last = LongInBox(*box).value_or(last);
    return last;
}

}  // namespace

class LightProxCollect : public CollectSteps {
public:
    explicit LightProxCollect(LightProxWindow& w) : w_(w) {}

    std::optional<int32_t> IntervalMs() override { return LongInBox(*w_.Chart->txtInterval); }

    // Clears what the previous run left in the adjustment, the store and the display, and has the
    // registers written before the readings begin.
    void StartRun(CollectRun& run) override {
        PanelStateRec& P = PanelState();
        ResetRunRanges();
        w_.lblRange->setVisible(false);
        P.DeltaOverCount = 0;
        // Without this the first adjusted readings of the new run could be judged against the last
        // value accepted in the run before.
        P.ProxAdjHavePrevious = false;
        w_.ShpInd[2]->setVisible(true);

        StartWrites(
            run, [this] { w_.cmdSetCommand_Click(); }, [this] { w_.cmdSetControl_Click(); },
            w_.txtSampling_Delay, w_.Chart->txtInterval);
        StartPairedReadings(w_, kFirstOperation);
        BeginCollection(w_.Label18, w_.cmdCollectData, w_.cmdSample, w_.cmdStopData, w_.Command4);

        ClearRunStore(*w_.Picture1);
        w_.txtReading3->clear();
    }

    void RunStarted() override {
        for (QWidget* c : std::initializer_list<QWidget*>{w_.Label6, w_.Label14, w_.txtTime1, w_.txtTime3})
            c->setVisible(true);
        // The messages run many times within a pass, and a tick of this timer would call
        // PollRegistersTick between the transfers of a measurement.
        w_.TimerIPol->setEnabled(false);
    }

    // Only continuous operations keep to the chart's interval; in OnceMode the passes follow one
    // another unpaced.
    bool Paced() override { return !PanelState().OnceMode; }

    // The mode flags choose the kind of reading: a direct one without ProxIrMode, a pair with it,
    // or the adjusted reading when ProxAdjMode is set as well. ProxAdjust measures its own pair,
    // so pairedReading is not called before it.
    void TakeSample(CollectRun& run) override {
        PanelStateRec& P = PanelState();
        ShowIfChanged(w_.txtTime3, forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
        if (!P.ProxIrMode) directReading();
        if (P.ProxIrMode && !P.ProxAdjMode) {
            pairedReading();
            // Must follow pairedReading, which stores the first difference in StabReadings[0] for
            // the check to compare with.
            if (w_.ChStab->Value() == 1) w_.StabilityCheck();
        }
        if (P.ProxIrMode && P.ProxAdjMode) w_.ProxAdjust();
    }

    // Carries out the register work that option clicks left waiting during the run, at a point
    // where no measurement is under way. Each handler clears its own flag. Control is written
    // before command, the same order as in writeOrQueueControlFirst.
    void ServeQueued() override {
        PanelStateRec& P = PanelState();
        if (P.PendingReadBack) w_.Read_Registers();
        if (P.PendingControlWrite) w_.cmdSetControl_Click();
        if (P.PendingCommandWrite) w_.cmdSetCommand_Click();
    }

    void Trigger() override { w_.Trig_TSR6310X(); }

    void Triggered(CollectRun& run) override {
        ShowIfChanged(w_.txtTime1, forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
    }

    std::optional<int32_t> ChartRow() override {
        const PanelStateRec& P = PanelState();
        const plot::WaveformState& W = plot::Waveform();
        // With scheme 1 a proximity reading can be negative, so its row comes from the span around
        // zero and not from the minimum and maximum.
        if (P.ProxMode && P.ProxScheme == 1) return SignedChartRow(P.CurrentReading, W.ScaleSpan);
        return ChartRowFor(P.CurrentReading, W.ScaleMin, W.ScaleMax);
    }

    void ShowCount(int32_t captured) override { ShowIfChanged(w_.lblLoop_Count, forms::Str(captured)); }

    // Updates the peak first, since the re-scaling below judges by it, and switches the range
    // before the chart is considered.
    void FinishPass(CollectRun&) override {
        PanelStateRec& P = PanelState();
        ShowIfChanged(w_.txtReading, QString::number(P.CurrentReading));
        if (P.CurrentReading > P.PeakReading) P.PeakReading = P.CurrentReading;
        if (P.AutoGain || P.AutoIrdr) w_.AutoRange();
        if (w_.Chart->chkAutoAuto->isChecked()) {
            // Scales up before the peak reaches the top, with 15 percent to spare. On a scale of
            // 1000 a peak of 860 gives 989 and changes nothing, while 900 gives 1035 and
            // re-scales.
            if (P.PeakReading * 1.15 > forms::Val(w_.Chart->txtScale->text())) {
                w_.Chart->cmdAutoScale_Click();
                Messages();
                // The re-scale restarted the run: this pass ends here.
                if (RestartPending()) return;
            }
            // Scales down when the peak uses less than a tenth of the chart: a scale of 65535 is
            // reduced for a peak of 6000 but not for 7000. Readings of 10 or less never trigger
            // it, so a dark sensor does not shrink the chart to noise.
            if (P.CurrentReading > 10 && forms::Val(w_.Chart->txtScale->text()) / 10 > P.PeakReading) {
                w_.Chart->cmdAutoScale_Click();
                Messages();
            }
        }
    }

    void EndRun() override {
        ShowCollectionEnded(w_.cmdCollectData, w_.cmdStopData);
        // Waiting clicks are delivered before cmdSample is enabled again.
        Messages();
        w_.cmdSample->setEnabled(true);
        w_.Command4->setVisible(true);
    }

    forms::PictureBox& Chart() override { return *w_.Picture1; }
    QLabel* Status() override { return w_.Label18; }

private:
    // Describes one reading as a set of callbacks, lets TakeDirectReading run them, and stores the
    // result. When no reply comes back nothing is stored, and the count and reading of the pass
    // before stay in place.
    void directReading() {
        PanelStateRec& P = PanelState();
        DirectReading d;
        d.once = P.OnceMode;
        d.syncFirst = P.ExternalTiming && w_.ChkEOC1.Value(0) == 1;
        d.writeCommand = [this] { w_.cmdSetCommand_Click(); };
        // The box is read each time the callback runs, so a delay edited during the run applies
        // from the next reading.
        d.syncDelay = [this] { return w_.SleepForBox(boxMs(w_.txtSync1Delay[0], syncDelay_)); };
        d.sync = [this] { w_.cmdSync_Click(); };
        d.conversionWait = [this] { return w_.SleepForBox(boxMs(w_.txtSampling_Delay, samplingDelay_)); };
        d.address = lnk::Shared().I2cReadAddr;
        d.dataRegister = kDataRegister;
        const std::optional<Reply> reply = TakeDirectReading(d);
        if (!reply) return;
        const Reply& r = *reply;
        // The low byte comes first in the reply and the high byte second, so they are passed in
        // reverse.
        const int32_t count = DecodeReading(r[2], r[1], P.ProxMode);
        CurrentSample() = count;
        // The raw count is kept here before the lux branch replaces the reading; AutoRange needs
        // it in lux mode.
        P.LastCount = count;
        // Has to come before the lux branch, which takes its count back out of this box.
        ShowIfChanged(w_.txtADCRaw, forms::Str(count));
        P.CurrentReading = count * P.KFactor;
        P.AutoRangeValue = P.CurrentReading;
        if (P.LuxMode) {
            const int32_t lux = LuxFromCount(forms::Val(w_.txtADCRaw->text()));
            CurrentSample() = lux;
            P.CurrentReading = lux;
            P.AutoRangeValue = lux;
        }
    }

    // Takes its results from the boxes cmdProx_IR_Click fills. A failed measurement leaves their
    // texts alone, so the pass then stores the previous values again.
    void pairedReading() {
        PanelStateRec& P = PanelState();
        w_.cmdProx_IR_Click();
        P.IrCount = forms::CLng(forms::Val(w_.txtProx_IR[5]->text())).value_or(P.IrCount);
        P.ProxCount = forms::CLng(forms::Val(w_.txtProx_IR[4]->text())).value_or(P.ProxCount);
        const QString diff = w_.txtProx_IR[6]->text();
        if (IsNumeric(diff)) {
            const int32_t v = forms::CLng(forms::Val(diff)).value_or(P.CurrentReading);
            CurrentSample() = v;
            P.StabReadings[0] = v;
            ShowIfChanged(w_.txtADCRaw, forms::Str(v));
            // SampleBuf and StabReadings hold the plain difference, while LastCount and
            // CurrentReading hold it multiplied by KFactor.
            P.LastCount = P.CurrentReading = v * P.KFactor;
        } else {
            // "NA": the pass repeats the last reading.
            CurrentSample() = P.CurrentReading;
        }
    }

    LightProxWindow& w_;
    int32_t syncDelay_ = 0;
    int32_t samplingDelay_ = 0;
};

// The sampling loop: one reading after another on the held link, without pacing or chart.
class LightProxSample : public PairedSampleSteps<LightProxWindow> {
public:
    explicit LightProxSample(LightProxWindow& w) : PairedSampleSteps(w) {}

    void Prepare() override {
        prepareStart(kFirstOperation);
        w_.Label3_0->setText(PanelState().TimeBaseReadout ? QStringLiteral("TB") : QStringLiteral("ADC"));
    }

    // StartSamplePass does the command, sync and delays. When it returns false the pass ends
    // without showing or storing a value.
    void Pass() override {
        const SamplePassStart s = passStart([this](const forms::TextBox* box) {
            // One callback serves both kinds of delay box; the box tells which remembered value to
            // fall back on, so a bad text in one never picks up the other's delay.
            return w_.SleepForBox(boxMs(box, box == w_.txtSampling_Delay ? samplingDelay_ : syncDelay_));
        });
        if (!StartSamplePass(s)) return;
        if (PanelState().ProxIrMode) {
            ShowPairSample(w_.txtProx_IR[6], w_.txtADHex, w_.txtADDec);
        } else {
            w_.Record_Triggered_Light_Count();
        }
        // Lets a click on the end button arrive before the next pass starts.
        Messages();
    }

private:
    int32_t syncDelay_ = 0;
    int32_t samplingDelay_ = 0;
};

// The steps object lives for one run only, so the remembered delays start at 0 again each time.
void LightProxWindow::cmdCollectData_Click() {
    LightProxCollect steps(*this);
    RunCollection(steps);
}

// Writes register 0 directly and leaves RegShadow[0] alone, so the chosen operation survives the
// temporary commands of a pair. Success is judged by the link's status, where 0 means no error.
bool LightProxWindow::writeCommand(uint8_t value) {
    SendRegisterWrite(lnk::Shared().I2cReadAddr, 0, {value});
    return lnk::Link().LastUsbStatus == 0;
}

// Measures proximity and then IR with one-time commands, powers the chip down and only then shows
// both counts. The button stays disabled throughout, because the messages run in between and a
// second click would start a pair inside this one.
void LightProxWindow::cmdProx_IR_Click() {
    PanelStateRec& P = PanelState();
    cmdProx_IR->setEnabled(false);
    // A delay beyond 16 bits keeps the last one.
    P.ConversionDelayMs = forms::CInt(forms::Val(txtSampling_Delay->text())).value_or(P.ConversionDelayMs);
    // Both commands are built before the messages run, so an option clicked meanwhile cannot give
    // the two halves of the pair different settings.
    const uint8_t proxCommand = ProxOnceCommand(P.RegShadow[0], P.ProxScheme);
    const uint8_t irCommand = IrOnceCommand(P.RegShadow[0]);
    Messages(2);
    WrapOpen();

    // One conversion, then its data bytes (high, low); nullopt once a transfer has failed or a
    // stop cut the conversion short.
    bool cut = false;
    // The caller must tell the two empty results apart: cut is set for a stop, while a failed
    // transfer leaves it false.
    auto measure = [&](uint8_t command, bool yieldFirst) -> std::optional<std::pair<uint8_t, uint8_t>> {
        if (yieldFirst) Messages();
        if (!writeCommand(command)) return std::nullopt;
        Messages();
        if (!SleepForBox(P.ConversionDelayMs)) {
            cut = true;
            return std::nullopt;
        }
        Messages();
        // Set after the last Messages call, because readData uses the shared count and
        // OptGraph_Click may have changed it to 4 in the meantime.
        lnk::Shared().ReadCount = 2;
        const Reply r = readData();
        if (!r.ok() || lnk::Link().LastUsbStatus != 0) return std::nullopt;
        return std::pair{r[2], r[1]};
    };
    const auto prox = measure(proxCommand, false);
    // No IR conversion is started once the proximity half has failed.
    const auto ir = prox ? measure(irCommand, true) : std::nullopt;
    bool done = false;
    // A pair cut short reads nothing more but still leaves the chip powered down.
    if (ir || cut) {
        Messages();
        // The write stands first in the expression so that it is sent even without an IR result;
        // with the operands swapped, a pair cut short would leave the chip powered.
        done = writeCommand(kPowerDown) && ir;
        Messages(2);
    }
    if (done) {
        // done implies an IR result, and that was only measured after a proximity result, so both
        // optionals hold a value here.
        const auto [proxHigh, proxLow] = *prox;
        const auto [irHigh, irLow] = *ir;
        Messages();
        txtProx_IR[0]->setText(lnk::Hex2(proxHigh));
        txtProx_IR[1]->setText(lnk::Hex2(proxLow));
        txtProx_IR[2]->setText(lnk::Hex2(irHigh));
        txtProx_IR[3]->setText(lnk::Hex2(irLow));
        Messages();
        const int32_t proxCount = DecodeSixteenBit(proxHigh, proxLow);
        // The IR count is always unsigned: bytes 0x12 and 0x34 give 18 * 256 + 52 = 4660.
        P.IrCount = irHigh * 256 + irLow;
        txtProx_IR[4]->setText(QString::number(proxCount));
        txtProx_IR[5]->setText(QString::number(P.IrCount));
        // The difference may be negative, for example 4000 - 4660 = -660. It is written first and
        // replaced by "NA" below when either count is saturated.
        txtProx_IR[6]->setText(QString::number(proxCount - P.IrCount));
        // A saturated count (the windows call it "NA") leaves no difference to show.
        const bool proxSaturated = proxCount == P.FullScaleCount;
        // Only the exact full-scale count is saturated: with a full scale of 65535, a count of
        // 65534 still gives a difference.
        const bool irSaturated = P.IrCount == P.FullScaleCount;
        Paint(ShpOVRange[0], proxSaturated ? ColorFail() : ColorGood());
        Paint(ShpOVRange[1], irSaturated ? ColorFail() : ColorGood());
        if (proxSaturated || irSaturated) txtProx_IR[6]->setText(QStringLiteral("NA"));
    }
    WrapClose();
    cmdProx_IR->setEnabled(true);
}

// Returns true when the full delay has passed or none was asked for, and false when a stop ended
// it. Zero and negative values leave before the cast, which would turn -1 into a wait of about 49
// days.
bool LightProxWindow::SleepForBox(int32_t ms) {
    if (ms <= 0) return true;
    // A stop ends the wait at once; the pass it cuts short stores nothing.
    return WaitDelay(static_cast<uint32_t>(ms), {cmdStopData, cmdEndSampling, cmdAbort});
}

void LightProxWindow::cmdSample_Click() {
    LightProxSample steps(*this);
    RunSampleLoop(steps);
}

void LightProxWindow::cmdStopData_Click() {
    StopData(Label18, kStopYields);
}

void LightProxWindow::cmdEndSampling_Click() {
    EndSampling(Label18, kStopYields);
}

void LightProxWindow::cmdAbort_Click() {
    Terminate(cmdAbort);
}

// The register values saved with the recording are the texts of the write boxes, not those last
// read back from the chip.
void LightProxWindow::cmdStartRec_Click(int) {
    WriteRecording({txtFilePath, chkAppend, Label18, cmdCollectData, cmdSample},
                   MeasurementRegisters(Frame2->txtRegHex[0]->text(), Frame2->txtRegHex[1]->text()),
                   Chart->txtInterval->text());
}

void LightProxWindow::cmdBrowse_Click() {
    BrowseRecording(txtFilePath, CommonDialog2FileName);
}

void LightProxWindow::cmdBatchShow_Click() {
    ALS_Batch::Default().Show();
}

void LightProxWindow::TmrSample_Timer() {
    cmdSample_Click();
}

void LightProxWindow::TimerIPol_Timer() {
    PollRegistersTick();
}

void LightProxWindow::Tmr_Integration_Timer() {
    IntegrationTick();
}

}  // namespace panels::lp
