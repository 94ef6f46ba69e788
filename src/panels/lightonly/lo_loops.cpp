// The loops of the light-only window on the shared skeletons (the paced collection and the
// sampling loop), their stops, the chart's scale and interval handlers, and recording.
#include <algorithm>
#include <cmath>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/collect_loop.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/tool_windows.h"
#include "panels/common/window_handlers.h"
#include "panels/lightonly/lightonly_protocol.h"
#include "panels/lightonly/lightonly_window.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "plot/modwaveform_als.h"

namespace panels::lo {

namespace {

// The clamp keeps a SampleCount below 0 or above kSampleLast inside the buffer, so a sample past
// the end lands in the last slot. The reference lets TakeSample store the counter and read it back
// through the same call.
int32_t& currentSample2() {
    PanelStateRec& P = PanelState();
    return P.SampleBuf2[std::clamp(P.SampleCount, 0, kSampleLast)];
}

}  // namespace

// Serves each pending flag in a fixed order: the interrupt clear, then the control, command and
// limit writes, and last the read-back, so that it reads the registers as these writes left them.
// A flag raised while an earlier handler runs is still seen if its test comes further down.
void LightOnlyWindow::serveQueued() {
    PanelStateRec& P = PanelState();
    if (P.PendingClearInt) {
        cmdClearInt_Click();
        // The pin is sampled after the clear, so the sample tells whether the interrupt output was
        // released.
        cmdSample_Portb_Click();
        Messages();
    }
    if (P.PendingControlWrite) cmdSetControl_Click();
    if (P.PendingCommandWrite) cmdSetCommand_Click();
    if (P.PendingHighLimitWrite) cmdSetIntHigh_Click();
    if (P.PendingLowLimitWrite) cmdSetIntLow_Click();
    if (P.PendingReadBack) Read_Registers();
}

// Work queued while a run was ending (or never served by it) goes out once the window is idle,
// on links of its own, instead of waiting for a loop whose start would drop it.
static void serveLeftOver(LightOnlyWindow& w, void (LightOnlyWindow::*serve)()) {
    PanelStateRec& P = PanelState();
    if (P.WritePending && !ExitPending()) {
        // The flag drops before the handlers run, so work queued while they run can raise it again
        // without being wiped here. With an Exit pending, the flag and its work stay untouched.
        P.WritePending = false;
        (w.*serve)();
    }
}

// The steps RunCollection calls for one collection. The object holds only the window and its
// options; samples and readings live in PanelState and the link's state in Shared, so it can be a
// local of cmdCollectData_Click.
class LightOnlyCollect : public CollectSteps {
public:
    explicit LightOnlyCollect(LightOnlyWindow& w) : w_(w) {
        options.intervalEveryPass = false;
        // The pass that finds the run stopped still serves what was queued.
        options.serveQueuedWhenStopped = true;
        // Must follow the same test as ReleaseLink, whose yielding branch relies on the buttons
        // being back already.
        options.restoreBeforeRelease = w_.chip_.releaseAfterYields > 0;
    }

    bool MayStart() override {
        if (w_.chip_.start != LightOnlyChip::StartRule::Refuse) return true;
        // Refused before anything changes: no link, no caption, no flag.
        if (auto why = StartRefusal(PanelState().RegShadow[0])) {
            forms::MsgBox(*why, forms::vbOKOnly);
            return false;
        }
        return true;
    }

    void ReleaseLink() override {
        lnk::SharedState& S = lnk::Shared();
        if (w_.chip_.releaseAfterYields <= 0) return CollectSteps::ReleaseLink();
        // The buttons are back: a new run started in these yields takes the link over.
        S.KeepConnected = false;
        // Handlers run inside these yields, so a click can start a whole new collection before
        // this call returns.
        Messages(w_.chip_.releaseAfterYields);
        // A set flag means that another run now holds the link; disconnecting here would cut it
        // off in the middle of its transfers.
        if (S.KeepConnected) return;
        ConsoleDisconnect();
        Messages();
    }

    std::optional<int32_t> IntervalMs() override { return LongInBox(*w_.txtInterval); }

    void StartRun(CollectRun&) override {
        PanelStateRec& P = PanelState();
        lnk::SharedState& S = lnk::Shared();
        // The second test sees the register image as the first reset left it.
        if (w_.chip_.start == LightOnlyChip::StartRule::ResetFirst) {
            if ((P.RegShadow[0] & kAdcEnable) == 0) {
                w_.cbReset_Click();
                Messages();
            }
            if (P.RegShadow[0] & kPowerDown) {
                w_.cbReset_Click();
                Messages();
            }
        }
        // Internal timing needs only the two count bytes; external timing also needs the two
        // counter bytes that TakeSample decodes.
        S.ReadCount = P.InternalTiming ? 2 : 4;
        ShowCollectionStarted(w_.Label18, w_.cmdCollectData, w_.cmdSample, w_.cmdStopData, w_.Command4);
        // Work queued before the start stays queued: the first pass serves it.
        S.AbortRequested = false;
        ClearRunStore(*w_.Picture1);
        w_.txtReading3->clear();
    }

    void RunStarted() override {
        for (QWidget* c : std::initializer_list<QWidget*>{w_.Label6, w_.Label14, w_.txtTime1, w_.txtTime3})
            c->setVisible(true);
        if (w_.ChkIpol->Value() == 1) w_.ChkIpol->setText(QStringLiteral("Polling via External INT Pin"));
        // The timer's tick would use the link between the transfers of a pass, so it stops for the
        // run, and BeginPass samples the pin instead. EndRun starts it again only if the box is
        // ticked.
        w_.TimerIPol->setEnabled(false);
    }

    void BeginPass(CollectRun&) override {
        if (w_.ChkIpol->Value() != 1) return;
        const uint8_t portB = w_.Sample_PortB();
        Blink(w_.ShpISample);
        // Bit 7 low means asserted, so a reply byte of 7F paints the fail colour and 80 the off
        // colour.
        Paint(w_.ShpINTexternal, PinAsserted(portB) ? ColorFail() : ColorOff());
    }

    // Reads one sample and derives the value to chart. Reply bytes 1 and 2 are the count, low byte
    // first, and bytes 3 and 4 the counter. ChartRow and FinishPass later use what is left in
    // CurrentReading.
    void TakeSample(CollectRun& run) override {
        PanelStateRec& P = PanelState();
        ShowIfChanged(w_.txtTime3, forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
        // The counter is decoded in external timing: its bytes are always asked for then.
        const uint8_t count = DataReadCount(lnk::Shared().ReadCount, P.InternalTiming ? 2 : 4);
        const Reply r =
            SendRegisterRead(w_.chip_.transfer, count, AddressByte(Addr::Read), kDataRegister, kDataReply);
        CurrentSample() = Count(r[1], r[2]);
        // Element 0 only tells whether this chip limits the count; the limit itself comes from
        // P.CountHighMax, which follows the resolution option.
        if (w_.chip_.countHighMax[0]) {
            // The received bytes are shown also when the count is discarded.
            ShowIfChanged(w_.txtSampleByte[1], lnk::Hex2(r[1]));
            ShowIfChanged(w_.txtSampleByte[2], lnk::Hex2(r[2]));
            // The high byte goes first: received bytes 34 and 12 show as 1234.
            ShowIfChanged(w_.txtADHex, w_.txtSampleByte[2]->text() + w_.txtSampleByte[1]->text());
            // The limit itself is still valid: with CountHighMax 15, a high byte of 0F keeps the
            // count and 10 stores 0.
            if (r[2] > P.CountHighMax) CurrentSample() = 0;
        }
        // LastCount keeps the plain count, while CurrentReading may be replaced below by the ratio
        // or the counter.
        P.LastCount = P.CurrentReading = CurrentSample();
        if (!P.InternalTiming) {
            ShowIfChanged(w_.txtReading3, forms::Str(P.LastCount));
            currentSample2() = Counter(r[3], r[4]);
            P.LastCounter = currentSample2();
            // The zero test avoids a division by zero; with a counter of 0 the plain count stays
            // as the reading.
            if (w_.OptGraph.Value(2) && currentSample2() != 0)
                P.CurrentReading = Ratio(CurrentSample(), currentSample2());
            if (w_.OptGraph.Value(1)) P.CurrentReading = currentSample2();
        }
    }

    void ServeQueued() override { w_.serveQueued(); }
    void Trigger() override { w_.Trig_TSR6310X(); }

    void Triggered(CollectRun& run) override {
        ShowIfChanged(w_.txtTime1, forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
    }

    std::optional<int32_t> ChartRow() override {
        return ChartRowFor(PanelState().CurrentReading, 0, plot::Waveform().ScaleMax);
    }

    void ShowCount(int32_t captured) override { ShowIfChanged(w_.lblLoop_Count, forms::Str(captured)); }

    void FinishPass(CollectRun&) override {
        PanelStateRec& P = PanelState();
        ShowIfChanged(w_.txtReading, QString::number(P.CurrentReading));
        // LastCounter is refreshed only in external timing, so in internal timing it would show an
        // old value.
        if (!P.InternalTiming) ShowIfChanged(w_.txtReading2, forms::Str(P.LastCounter));
    }

    void EndRun() override {
        ShowCollectionEnded(w_.cmdCollectData, w_.cmdSample, w_.cmdStopData);
        w_.Command4->setVisible(true);
        if (w_.ChkIpol->Value() == 1) {
            w_.TimerIPol->setEnabled(true);
            w_.ChkIpol->setText(QStringLiteral("Polling INT Via Reg b001 Bit h20"));
        }
    }

    // Serves what the last pass did not, since no further pass of this run will come.
    void AfterRun() override { serveLeftOver(w_, &LightOnlyWindow::serveQueued); }

    forms::PictureBox& Chart() override { return *w_.Picture1; }
    QLabel* Status() override { return w_.Label18; }

private:
    LightOnlyWindow& w_;
};

class LightOnlySample : public SampleSteps {
public:
    QLabel* Status() override { return w_.Label18; }

    // Keeps work queued before the start, so that ServeQueued can send it during the loop.
    explicit LightOnlySample(LightOnlyWindow& w) : w_(w) { options.keepQueuedAtStart = true; }

    void Prepare() override {
        ShowSamplingStarted({w_.Label18, w_.cmdSample, w_.Command4, w_.shpSample, w_.cmdCollectData,
                             w_.cmdEndSampling, w_.cbReset, w_.Tmr_Integration});
    }

    void Started() override {}

    // One pass triggers and records the light count through the two callbacks, then reads the
    // measurements.
    void Pass() override {
        TriggeredSamplePass(
            {w_.CboIntTime[5], w_.lblLoop_Count, w_.shpSample}, [this] { w_.Trig_TSR6310X(); },
            [this] { w_.Record_Triggered_Light_Count(); });
        w_.cmdRead_Measurements_Click();
    }

    void ServeQueued() override { w_.serveQueued(); }

    void Ended() override {
        w_.cmdEndSampling->setVisible(false);
        w_.cmdAbort->setVisible(false);
        w_.cmdSample->setVisible(true);
        w_.cbReset->setVisible(true);
        w_.cmdCollectData->setEnabled(true);
        w_.Command4->setVisible(true);
        // Comes after the buttons are restored, so the window is already usable while leftover
        // writes go out.
        serveLeftOver(w_, &LightOnlyWindow::serveQueued);
    }

private:
    LightOnlyWindow& w_;
};

void LightOnlyWindow::cmdSample_Click() {
    // Sampling refuses to start with the ADC in reset or powered down whatever the chip's
    // StartRule, which governs collections only.
    if (auto why = StartRefusal(PanelState().RegShadow[0])) {
        forms::MsgBox(*why, forms::vbOKOnly);
        return;
    }
    LightOnlySample steps(*this);
    RunSampleLoop(steps);
}

void LightOnlyWindow::cmdEndSampling_Click() {
    // The loops run inside their own click handlers and yield, so a stop can only leave this
    // request for them to find.
    lnk::Shared().AbortRequested = true;
    Label18->setText(QStringLiteral("Data Collection Halted"));
    shpSample->setVisible(false);
    cmdStopData_Click();
    // Closes a link an operation left open; a running loop holds it.
    if (ownLinks()) WrapClose();
}

void LightOnlyWindow::cmdAbort_Click() {
    Terminate(cmdAbort);
}

void LightOnlyWindow::cmdCollectData_Click() {
    LightOnlyCollect steps(*this);
    RunCollection(steps);
}

// --- Chart ----------------------------------------------------------------------------------------

void LightOnlyWindow::DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) {
    GridLabelStyle style;
    style.rightAxis = false;
    style.units = false;
    style.caption = ElapsedCaption(PanelState().TimeLabels[10]);
    style.captionAtLeft = true;
    panels::DrawGridLabels2(target, pic, style);
}

void LightOnlyWindow::relabelValues() {
    PanelStateRec& P = PanelState();
    // The step is a whole number, so the labels can miss ScaleMax slightly: 1004 gives a step of
    // 100 and a tenth label of 1000. A failed conversion makes every label 0.
    const int32_t step = forms::CLng(plot::Waveform().ScaleMax / 10.0).value_or(0);
    P.ValueLabels[0] = QStringLiteral("0");
    // The 64-bit product cannot overflow, however large the step.
    for (int k = 1; k < kLabelCount; ++k) P.ValueLabels[k] = QString::number(int64_t(k) * step);
    DrawGridLabels2(*Picture2, *Picture1);
    clearTrace();
}

// --- Recording ------------------------------------------------------------------------------------

void LightOnlyWindow::cmdStartRec_Click(int) {
    // The heading takes registers 0 and 1 from the write boxes as they stand, for example
    // "Reg0:&h80 :Reg1 &h00".
    WriteRecording(
        {txtFilePath, chkAppend, Label18, cmdCollectData, cmdSample},
        QStringLiteral("Reg0:&h") + txtRegHex[0]->text() + QStringLiteral(" :Reg1 &h") + txtRegHex[1]->text(),
        txtInterval->text());
}

}  // namespace panels::lo
