// The loops of the multi-function window on the shared skeletons: the paced collection with its
// chart and automatic ranges, the sample loop, their stop buttons, and the measurement file.
#include <QFileInfo>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "link/safe_write.h"
#include "panels/common/auto_range.h"
#include "panels/common/collect_loop.h"
#include "panels/common/conversions.h"
#include "panels/common/loop_pass.h"
#include "panels/common/measurement_file.h"
#include "panels/common/option_queue.h"
#include "panels/common/paired_sample_steps.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"
#include "panels/multifunction/multifunction_window.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "plot/modwaveform_als.h"

namespace panels::mf {

namespace {

int32_t boxMs(const forms::TextBox* box) {
    // A box without a usable number counts as 0, which sleepBox() treats as no wait.
    return LongInBox(*box).value_or(0);
}

// A delay box's wait; false when a stop cut it short.
bool sleepBox(MultiFunctionWindow& w, const forms::TextBox* box) {
    const int32_t ms = boxMs(box);
    // Zero and negative delays return true at once. The test also guards the cast: -1 as an
    // unsigned number would be a wait of about 49 days.
    return ms <= 0 || w.SleepForBox(static_cast<uint32_t>(ms));
}

// The window's own steps for RunCollection(). They pass a sample on through PanelState:
// CurrentReading is what the chart, the reading box and the peak use, LastCount keeps the count
// behind it, and AutoRangeValue is what the automatic ranges start from.
class CollectStepsMf : public CollectSteps {
public:
    explicit CollectStepsMf(MultiFunctionWindow& w) : w_(w) {}

    std::optional<int32_t> IntervalMs() override { return LongInBox(*w_.Chart->txtInterval); }

    // Clears the results of the last run and writes both registers, so the chip matches the window
    // before the first sample.
    void StartRun(CollectRun& run) override {
        PanelStateRec& P = PanelState();
        lnk::SharedState& S = lnk::Shared();
        plot::WaveformState& W = plot::Waveform();
        P.OverRangeCount = 0;
        P.UnderRangeCount = 0;
        w_.lblRange->setVisible(false);
        run.every25 = 0;
        // Lies below the lowest signed count, -32768, so even a negative first reading becomes the
        // peak.
        P.PeakReading = -999999;
        P.NextGainIndex = P.GainIndex;
        P.NextIrdrIndex = P.IrdrIndex;

        w_.cmdSetCommand_Click();
        w_.cmdSetControl_Click();
        P.ConversionDelayMs =
            forms::CInt(forms::Val(w_.txtSampling_Delay->text())).value_or(P.ConversionDelayMs);

        w_.Chart->txtInterval->setVisible(true);
        if (P.ProxIrMode) {
            w_.Chart->txtInterval->setVisible(false);
            // The Prox-IR pair runs without an interval, so its box is hidden as well.
            run.interval = 0;
        }
        // ChartRow() uses this span for signed readings, so it must be brought up to date before
        // the first pass.
        W.ScaleSpan = W.ScaleMax - W.ScaleMin;
        StartPairedReadings(w_, 0x20);
        S.ReadCount = 2;

        ShowCollectionStarted(w_.Label18, w_.cmdCollectData, w_.cmdSample, w_.cmdStopData, w_.Command4);

        P.WritePending = false;
        S.AbortRequested = false;

        ClearRunStore(*w_.Picture1);
        ClearStatistics(w_.txtADMax, 5);
        w_.txtReading3->clear();
    }

    void RunStarted() override {
        w_.Label6->setVisible(true);
        w_.Label14->setVisible(true);
        w_.txtTime1->setVisible(true);
        w_.txtTime3->setVisible(true);
        // This timer's handler reads registers and sets ReadCount on its own, which would mix with
        // the transfers of the run.
        w_.TimerIPol->setEnabled(false);
    }

    // One-shot operations are not paced by the interval, since each sample has its own command and
    // delay. Continuous ones are.
    bool Paced() override { return !PanelState().OnceMode; }

    // Takes one sample by the mode in force: a plain count or lux reading, the cover-glass
    // measurement, or the Prox-IR pair. An early return leaves CurrentReading and the sample slot
    // as they were.
    void TakeSample(CollectRun& run) override {
        PanelStateRec& P = PanelState();
        w_.txtTime3->setText(forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
        uint8_t hexHigh = 0, hexLow = 0;

        if (!P.ProxIrMode && !P.CoverGlassMode) {
            // A failed transfer, or a stop during a delay, ends the pass there.
            if (P.OnceMode) {
                // A one-shot operation converts once per command, so the command is written again
                // for each sample.
                w_.cmdSetCommand_Click();
                Messages();
                if (ExitPending() || TransferFailedThisPass()) return;
            }
            // With external timing the conversion starts on the sync command, so the sync goes out
            // after its own delay and before the sampling delay.
            if (P.ExternalTiming && w_.ChkEOC1.Value(0) == 1) {
                if (!sleepBox(w_, w_.txtSync1Delay[0])) return;
                w_.cmdSync_Click();
                if (TransferFailedThisPass()) return;
            }
            // Continuous operation has data ready in the registers, so only a one-shot waits for
            // its conversion.
            if (P.OnceMode && !sleepBox(w_, w_.txtSampling_Delay)) return;
            Reply r;
            {
                // Request and reply are one exchange: nothing else may use the record between them.
                forms::TransferScope exchange;
                r = SendRegisterRead(2, lnk::Shared().I2cReadAddr, 2, 3);
            }
            hexHigh = r[2];
            hexLow = r[1];
            const int32_t value = DecodeCount(r[2], r[1], P.ProxMode);
            CurrentSample() = value;
            P.LastCount = value;
            w_.txtADCRaw->setText(forms::Str(value));
            P.CurrentReading = value;
            P.AutoRangeValue = value;
            // Lux replaces the stored sample and the current reading, but LastCount keeps the raw
            // count, which AutoRange() needs later.
            if (P.LuxMode) {
                const int32_t lux = LuxFromCount(forms::Val(w_.txtADCRaw->text()));
                CurrentSample() = lux;
                P.CurrentReading = lux;
                P.AutoRangeValue = lux;
            }
        }
        if (P.CoverGlassMode) {
            P.LuxMode = false;
            w_.cmdALS_IR_Click();
            // If the lux value does not fit 32 bits, the slot keeps what it already held.
            const int32_t sample = forms::CLng(P.CoverLux).value_or(CurrentSample());
            CurrentSample() = sample;
            w_.txtReading->setText(forms::Str(sample));
            w_.txtADCRaw->setText(QString::number(P.CoverAlsCount));
            P.CurrentReading = sample;
            P.AutoRangeValue = sample;
        }
        if (P.ProxIrMode) {
            const auto [irHigh, irLow] = w_.MeasureProxIr();
            const QString text = w_.txtProx_IR[6]->text();
            // The result box can hold text that is not a number. The previous reading is then
            // stored again, so the slot still gets a value.
            if (IsNumeric(text)) {
                const int32_t v = forms::CLng(forms::Val(text)).value_or(P.CurrentReading);
                CurrentSample() = v;
                w_.txtADCRaw->setText(forms::Str(v));
                P.LastCount = P.CurrentReading = v;
                P.AutoRangeValue = v;
            } else {
                CurrentSample() = P.CurrentReading;
            }
            // The last reply of the pair is the IR reading.
            hexLow = irLow;
            hexHigh = irHigh;
        }
        // The cover-glass branch collects no reply bytes, so there would be no hex value to show
        // with its statistics.
        if (!P.CoverGlassMode) {
            // The statistics use the raw box and not CurrentReading, so in lux mode they follow
            // the count.
            const int32_t v = forms::CLng(forms::Val(w_.txtADCRaw->text())).value_or(0);
            UpdateStatistics(v, w_.txtADCRaw->text(), ReadingHex(hexHigh, hexLow), w_.txtADMax, run.every25);
        }
        if (w_.ChkSampleInt->Value() == 1) {
            w_.cmdSampleInterrupt_Click();
            Messages();
        }
    }

    // Carries out the requests put off during the run. The called handlers clear their own marks,
    // so a request is served once; a setter that returns early because WriteThrough is clear
    // leaves its mark set.
    void ServeQueued() override {
        PanelStateRec& P = PanelState();
        if (P.PendingReadBack) w_.Read_Registers();
        if (P.PendingControlWrite) {
            w_.cmdSetControl_Click();
            // A new range or resolution starts new statistics.
            ClearStatistics(w_.txtADMax, 3);
        }
        if (P.PendingCommandWrite) w_.cmdSetCommand_Click();
    }

    void Trigger() override { w_.Trig_TSR6310X(); }

    void Triggered(CollectRun& run) override {
        w_.txtTime1->setText(forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
    }

    // Only proximity in scheme 1 can be negative, so only it takes the signed scaling. The offset
    // subtraction also changes CurrentReading, so FinishPass() shows and compares the reduced
    // value.
    std::optional<int32_t> ChartRow() override {
        PanelStateRec& P = PanelState();
        const plot::WaveformState& W = plot::Waveform();
        if (P.ProxMode && P.ProxScheme == 1) {
            double r = P.CurrentReading;
            // The pointers are tested because a window may lack the check box or the offset label.
            if (w_.ChkSubract && w_.ChkSubract->Value() == 1 && w_.lblOffset) {
                const double offset = forms::Val(w_.lblOffset->text());
                if (offset > 0) {
                    r -= offset;
                    // A reading of 120 with an offset of 20.4 leaves r at 99.6 and CurrentReading
                    // at 100.
                    P.CurrentReading = forms::CLng(r).value_or(P.CurrentReading);
                }
            }
            // A shifted scale works from the rounded reading, an unshifted one keeps r.
            return SignedChartRowFor(W.ScaleMin != 0 ? double(P.CurrentReading) : r, W.ScaleMin, W.ScaleSpan);
        }
        return ChartRowFor(P.CurrentReading, W.ScaleMin, W.ScaleMax);
    }

    void ShowCount(int32_t captured) override { w_.lblLoop_Count->setText(forms::Str(captured)); }

    void FinishPass(CollectRun&) override {
        PanelStateRec& P = PanelState();
        w_.txtReading->setText(QString::number(P.CurrentReading));
        // The peak is updated before the scale tests below, which compare against it.
        if (P.CurrentReading > P.PeakReading) P.PeakReading = P.CurrentReading;
        if (P.AutoGain || P.AutoIrdr) w_.AutoRange();
        if (w_.Chart->chkAutoAuto->isChecked()) {
            // Keeps 15 percent of headroom: with a scale of 4095 a peak of 4000 needs 4600, so the
            // chart is scaled again.
            if (forms::Val(w_.Chart->txtScale->text()) < P.PeakReading * 1.15) {
                w_.Chart->cmdAutoScale_Click();
                Messages();
                // The re-scale restarted the run: this pass ends here.
                if (RestartPending()) return;
            }
            // Scales down when the peak is under a tenth of the scale: at 4095 that is below
            // 409.5. Readings of 10 or less do not trigger it, so a signal near zero leaves the
            // scale alone.
            if (P.CurrentReading > 10 && forms::Val(w_.Chart->txtScale->text()) * 0.1 > P.PeakReading) {
                w_.Chart->cmdAutoScale_Click();
                Messages();
            }
        }
        if (!P.InternalTiming) w_.txtReading2->setText(forms::Str(P.LastCounter));
    }

    void EndRun() override { ShowCollectionEnded(w_.cmdCollectData, w_.cmdStopData); }

    // The chip's own end of a run follows the buttons the skeleton gave back.
    void AfterRun() override { w_.EndOfRun(); }

    forms::PictureBox& Chart() override { return *w_.Picture1; }
    QLabel* Status() override { return w_.Label18; }

private:
    MultiFunctionWindow& w_;
};

// The window's steps for RunSampleLoop(). The preparation and the start of a pass come from the
// paired base; this class chooses how the reading is stored.
class SampleStepsMf : public PairedSampleSteps<MultiFunctionWindow> {
public:
    explicit SampleStepsMf(MultiFunctionWindow& w) : PairedSampleSteps(w) {}

    void Prepare() override {
        prepareStart(0x20);
        w_.Label3_0->setText(QStringLiteral("ADC"));
        if (PanelState().TimeBaseReadout) w_.Label3_0->setText(QStringLiteral("TB"));
    }

    void Pass() override {
        PanelStateRec& P = PanelState();
        // The window's own wait is handed in so that a stop button can cut the delays short. A
        // false result ends the pass before anything is stored.
        if (!StartSamplePass(passStart([this](const forms::TextBox* box) { return sleepBox(w_, box); })))
            return;
        if (P.CoverGlassMode) {
            // The cover-glass reading is stored below, once it is measured.
        } else if (P.ProxIrMode) {
            ShowPairSample(w_.txtProx_IR[6], w_.txtADHex, w_.txtADDec);
        } else {
            w_.Record_Triggered_Light_Count();
        }
        if (P.CoverGlassMode) {
            w_.cmdALS_IR_Click();
            w_.txtADDec->setVisible(false);
            w_.txtADHex->setVisible(false);
            // A lux value that does not fit leaves the slot's earlier value in place.
            CurrentSample() = forms::CLng(P.CoverLux).value_or(CurrentSample());
        }
        Messages();
        // The window may have been told to close while messages were served, so this is tested
        // before another transfer starts.
        if (ExitPending()) return;
        if (w_.ChkSampleInt->Value() == 1) {
            w_.cmdSampleInterrupt_Click();
            Messages();
        }
    }
};

}  // namespace

void MultiFunctionWindow::cmdCollectData_Click() {
    CollectStepsMf steps(*this);
    RunCollection(steps);
}

void MultiFunctionWindow::EndOfRun() {
    Messages(chip_.powerDownAtEnd ? 3000 : 1);
    cmdSample->setEnabled(true);
    Command4->setVisible(true);
    // Element 0 is the power-down row of Operations().
    if (chip_.powerDownAtEnd) OptMeasure.setValue(0, true);
}

void MultiFunctionWindow::SelectPowerDownFallback() {
    // CheckChipTable() reports a chip whose fallback is missing from its list of operations, so
    // the element chosen here should be one the layout has.
    SelectAndCall(OptMeasure, chip_.powerDownFallback, [this](int i) { OptMeasure_Click(i); });
}

// Puts a count into AutoRangeValue for the shared range logic. The cover-glass count is tested
// last against the pair's, so it wins if both modes are set, and lux is considered only without
// cover glass.
void MultiFunctionWindow::AutoRange() {
    PanelStateRec& P = PanelState();
    if (P.ProxIrMode) P.AutoRangeValue = forms::Val(txtProx_IR[4]->text());
    // The trip levels are counts, so a lux reading is tested by the count it came from.
    if (P.CoverGlassMode)
        P.AutoRangeValue = P.CoverAlsCount;
    else if (P.LuxMode)
        P.AutoRangeValue = P.LastCount;

    // The members are filled by position. The first callback writes both registers, so a new range
    // or driver current reaches the chip; the last one handles the flush for the pair or the
    // single command.
    panels::AutoRangeControls controls{
        OptGain,
        OptPSrc,
        lblRange,
        txtGainTrip[0],
        txtGainTrip[1],
        [this] {
            cmdSetCommand_Click();
            cmdSetControl_Click();
        },
        PairFlush([this] { cmdProx_IR_Click(); }, [this] { cmdSetCommand_Click(); })};
    panels::AutoRange(controls);
}

void MultiFunctionWindow::cmdSample_Click() {
    SampleStepsMf steps(*this);
    RunSampleLoop(steps);
}

bool MultiFunctionWindow::SleepForBox(uint32_t ms) {
    // A stop ends the wait at once; the pass it cuts short stores nothing.
    return WaitDelay(ms, {cmdStopData, cmdEndSampling, cmdAbort});
}

void MultiFunctionWindow::cmdStopData_Click() {
    StopData(Label18);
}

void MultiFunctionWindow::cmdEndSampling_Click() {
    EndSampling(Label18);
}

void MultiFunctionWindow::cmdAbort_Click() {
    Terminate(cmdAbort);
}

// Clears with 5, as the start of a run does, while a control change during a run passes 3.
void MultiFunctionWindow::cmdClearHist_Click() {
    ClearStatistics(txtADMax, 5);
    Messages();
}

void MultiFunctionWindow::cmdIntr1_Click() {
    // The run is marked as ended and messages are served before the other window opens, so the
    // collection can wind down first.
    lnk::Shared().CollectRunning = false;
    Messages(100);
    ShowInterruptWindow();
}

void MultiFunctionWindow::TmrSample_Timer() {
    cmdSample_Click();
}

// Reads registers 0 and 1 without using the reply here. It changes the shared ReadCount, which is
// one reason RunStarted() stops this timer.
void MultiFunctionWindow::TimerIPol_Timer() {
    lnk::Shared().ReadCount = 2;
    SendRegisterRead(2, lnk::Shared().I2cReadAddr, 0, 3);
    Messages();
}

void MultiFunctionWindow::Tmr_Integration_Timer() {
    // Each tick adds 25, so ElapsedMs is in milliseconds only while the timer's interval is 25 ms:
    // four ticks make 100.
    PanelState().ElapsedMs += 25;
}

void MultiFunctionWindow::cmdStartRec_Click() {
    // The recording's register line comes from the entry boxes, not the read-back ones. Entries of
    // 20 and 04 give "Reg0:&h20 :Reg1 &h04".
    const QString registers = QStringLiteral("Reg0:&h") + Frame2->txtRegHex[0]->text() +
                              QStringLiteral(" :Reg1 &h") + Frame2->txtRegHex[1]->text();
    WriteRecording({txtFilePath, chkAppend, Label18, cmdCollectData, cmdSample}, registers,
                   Chart->txtInterval->text());
}

void MultiFunctionWindow::cmdBrowse_Click() {
    BrowseRecording(txtFilePath, CommonDialog2FileName);
}

}  // namespace panels::mf
