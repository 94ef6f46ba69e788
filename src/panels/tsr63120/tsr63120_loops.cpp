// The loops of the TSR63120 window on the shared skeletons (the paced collection with its
// one-shot and sync trigger steps, and the sampling loop that opens the link per operation),
// their stops, the chart's scale and interval handlers, and recording.
#include <algorithm>

#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/collect_loop.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/loop_pass.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "panels/tsr63120/tsr63120_protocol.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "plot/modwaveform_als.h"

using namespace panels;
using namespace panels::t120;

namespace {

uint32_t boxMs(const forms::TextBox* box) {
    return static_cast<uint32_t>(std::max(0, LongInBox(*box).value_or(0)));
}

}  // namespace

// The queued command write: the option handlers only mark which flag they set, but there is one
// register, so either flag is served by one write with its read-back, and both are cleared.
void frmTSR63120::serveQueued(bool collection) {
    PanelStateRec& P = PanelState();
    if (P.PendingCommandWrite || P.PendingControlWrite) {
        P.PendingCommandWrite = P.PendingControlWrite = false;
        cmdSetCommand_Click();
        if (collection) cmdSetControl_Click();
    }
    if (P.PendingReadBack) Read_Registers();
}

// Work still queued once a run is over goes out at once: the next start would drop it.
void frmTSR63120::serveLeftOver() {
    PanelStateRec& P = PanelState();
    if (P.WritePending && !ExitPending()) {
        P.WritePending = false;
        serveQueued(lnk::Shared().KeepConnected);
    }
}

namespace panels::t120 {

class Tsr63120Collect : public CollectSteps {
public:
    explicit Tsr63120Collect(frmTSR63120& w) : w_(w) {
        options.intervalEveryPass = false;
        // The pass that finds the run stopped still serves what was queued, and only its
        // trigger steps wait for the run to go on: its sample is plotted and counted.
        options.serveQueuedWhenStopped = true;
        options.stoppedPass = StoppedPass::PlotsAndCounts;
    }

    std::optional<int32_t> IntervalMs() override { return LongInBox(*w_.txtInterval); }

    void StartRun(CollectRun&) override {
        PanelStateRec& P = PanelState();
        lnk::SharedState& S = lnk::Shared();
        plot::WaveformState& W = plot::Waveform();
        // The collection enables the ADC core instead of refusing.
        if (P.RegShadow[0] < kCoreEnable) {
            if (w_.OptPwr.Value(1))
                w_.OptPwr_Click(1);
            else
                w_.OptPwr.setValue(1, true);
        }
        w_.txtCaclulated_Lux->clear();
        w_.txtADC_Reading->clear();
        w_.txtTimeBaseReading->clear();
        if (w_.OptGraph.Value(0))
            W.ScaleMax = forms::CLng(forms::Val(w_.txtScale2->text())).value_or(W.ScaleMax);
        if (w_.OptGraph.Value(1))
            W.ScaleMax = forms::CLng(forms::Val(w_.txtScale->text())).value_or(W.ScaleMax);
        ShowCollectionStarted(w_.Label18, w_.cmdCollectData, w_.cmdSample, w_.cmdStopData, w_.Command4);
        P.WritePending = false;
        S.AbortRequested = false;
        ClearRunStore(*w_.Picture1);
    }

    void RunStarted() override {
        for (QWidget* c : std::initializer_list<QWidget*>{w_.Label6, w_.Label14, w_.txtTime1, w_.txtTime3})
            c->setVisible(true);
        w_.TimerIPol->setEnabled(false);
    }

    // The trigger steps run once before the first pass, on the link the run holds.
    void BeginPass(CollectRun& run) override {
        if (run.passes == 1) Trigger();
    }

    void TakeSample(CollectRun& run) override {
        PanelStateRec& P = PanelState();
        plot::WaveformState& W = plot::Waveform();
        ShowIfChanged(w_.txtTime3, forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
        if (w_.OptGraph.Value(0) || w_.OptGraph.Value(1)) {
            const Reply r = SendRegisterRead(lnk::TransferKind::Window, kPairCount, AddressByte(Addr::Read),
                                             kResultRegister, kPairReply);
            const int32_t count = Result(r[1], r[2]);
            ShowIfChanged(w_.txtADC_Reading, forms::Format(double(count), QStringLiteral("#######")));
            if (P.LuxMode) {
                W.ScaleMax = forms::CLng(forms::Val(w_.txtScale2->text())).value_or(W.ScaleMax);
                ShowIfChanged(w_.txtCaclulated_Lux, LuxText(count, w_.LuxPerCount));
            }
            CurrentSample() = P.LastCount = P.CurrentReading = count;
        }
        if (w_.OptGraph.Value(2)) {
            // The one quick read of the window: its failure ends the run through CollectRunning.
            const Reply r = SendRegisterRead(lnk::TransferKind::Quick, kPairCount, AddressByte(Addr::Read),
                                             kResultRegister, kPairReply);
            const int32_t tb = Result(r[1], r[2]);
            ShowIfChanged(w_.txtTimeBaseReading, forms::Format(double(tb), QStringLiteral("#######")));
            CurrentSample() = P.LastCount = P.CurrentReading = tb;
        }
    }

    void ServeQueued() override { w_.serveQueued(true); }

    // One shot, then the two syncs, each with its own delay; a stop during a delay ends them.
    void Trigger() override {
        if (w_.ChkOneShot->Value() == 1) {
            w_.cmdSetCommand_Click();
            if (!delay(w_.txtOneShotDelay)) return;
        }
        for (int i = 0; i < 2; ++i) {
            if (w_.ChkSync.Value(i) != 1) continue;
            w_.cmdSync_Click();
            if (!delay(w_.txtDelaySync[i])) return;
        }
    }

    void Triggered(CollectRun& run) override {
        ShowIfChanged(w_.txtTime1, forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
    }

    // A scale of 0 has no row: the newest point keeps its place.
    std::optional<int32_t> ChartRow() override {
        return ChartRowFor(PanelState().CurrentReading, 0, plot::Waveform().ScaleMax);
    }

    void ShowCount(int32_t captured) override { ShowIfChanged(w_.lblLoop_Count, forms::Str(captured)); }

    // A command write still queued is made on the run's link, before it closes.
    void ReleaseLink() override {
        w_.serveLeftOver();
        CollectSteps::ReleaseLink();
    }

    void EndRun() override {
        ShowCollectionEnded(w_.cmdCollectData, w_.cmdSample, w_.cmdStopData);
        w_.Command4->setVisible(true);
    }

    void AfterRun() override { w_.serveLeftOver(); }

    forms::PictureBox& Chart() override { return *w_.Picture1; }
    QLabel* Status() override { return w_.Label18; }

private:
    bool delay(const forms::TextBox* box) {
        const uint32_t ms = boxMs(box);
        return ms == 0 || WaitDelay(ms, {w_.cmdStopData, w_.cmdEndSampling});
    }

    frmTSR63120& w_;
};

class Tsr63120Sample : public SampleSteps {
public:
    QLabel* Status() override { return w_.Label18; }

    explicit Tsr63120Sample(frmTSR63120& w) : w_(w) {
        // Every trigger, read and write opens and closes the link itself.
        options.holdsLink = false;
    }

    void Prepare() override {
        ShowSamplingStarted({w_.Label18, w_.cmdSample, w_.Command4, w_.shpSample, w_.cmdCollectData,
                             w_.cmdEndSampling, nullptr, w_.Tmr_Integration});
    }

    void Started() override {}

    void Pass() override {
        TriggeredSamplePass(
            {w_.CboIntTime[5], w_.lblLoop_Count, w_.shpSample}, [this] { w_.Trig_TSR6310X(); },
            [this] { w_.Record_Triggered_Light_Count(); });
    }

    void ServeQueued() override { w_.serveQueued(false); }

    void Ended() override {
        w_.cmdEndSampling->setVisible(false);
        w_.cmdAbort->setVisible(false);
        w_.cmdSample->setVisible(true);
        w_.cmdCollectData->setEnabled(true);
        w_.Command4->setVisible(true);
        w_.serveLeftOver();
    }

private:
    frmTSR63120& w_;
};

}  // namespace panels::t120

void frmTSR63120::cmdSample_Click() {
    if (auto why = SampleRefusal(PanelState().RegShadow[0])) {
        forms::MsgBox(*why, forms::vbOKOnly);
        return;
    }
    t120::Tsr63120Sample steps(*this);
    RunSampleLoop(steps);
}

void frmTSR63120::cmdEndSampling_Click() {
    lnk::Shared().AbortRequested = true;
    Label18->setText(QStringLiteral("Data Collection Halted"));
    shpSample->setVisible(false);
    cmdStopData_Click();
}

void frmTSR63120::cmdAbort_Click() {
    Terminate(cmdAbort);
}

void frmTSR63120::cmdCollectData_Click() {
    // A stop request left by a failed single read has no loop to stop: the start's core enable
    // is written, not queued for nobody.
    DropStopRequestWhenIdle();
    t120::Tsr63120Collect steps(*this);
    RunCollection(steps);
}

// --- Chart ----------------------------------------------------------------------------------

void frmTSR63120::DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) {
    panels::GridLabelStyle style;
    style.captionAtLeft = true;
    panels::DrawGridLabels2(target, pic, style);
}

void frmTSR63120::relabelValues() {
    FillValueLabels(PanelState().ValueLabels, 0, plot::Waveform().ScaleMax);
    DrawGridLabels2(*Picture2, *Picture1);
    clearTrace();
}

void frmTSR63120::autoScaleBoxSet() {
    txtScale2->setText(txtScale->text());
}

void frmTSR63120::autoScaleRelabel() {
    PanelStateRec& P = PanelState();
    P.UnitLabel = P.UnitLabel2 = QStringLiteral("Scaled");
    FillValueLabels(P.ValueLabels2, 0, plot::Waveform().ScaleMax);
}

// --- Recording ------------------------------------------------------------------------------

void frmTSR63120::cmdStartRec_Click(int) {
    // The chip has no second register: the header's register-1 field reads 00.
    WriteRecording({txtFilePath, chkAppend, Label18, cmdCollectData, cmdSample},
                   QStringLiteral("Reg0:&h") + txtRegHex[0]->text() + QStringLiteral(" :Reg1 &h00"),
                   txtInterval->text());
}
