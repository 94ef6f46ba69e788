// The reading side of the TSR63101/2 window: trigger and result read, the sampling loop and the
// paced collection on the common skeletons, the stops, the chart's scale and interval handlers
// and the recording.
#include <algorithm>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/collect_loop.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/loop_pass.h"
#include "panels/common/measurement_file.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/window_handlers.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "plot/modwaveform_als.h"

namespace t101 = panels::t101;
using panels::Messages;

namespace {

// The slot for the current sample, returned by reference so that callers can assign to it.
// SampleCount is held to 0 to kSampleLast: a negative count uses slot 0, and a count past the end
// uses the last slot.
int32_t& stored(std::array<int32_t, panels::kSampleLast + 1>& buf) {
    return buf[std::clamp(panels::PanelState().SampleCount, 0, panels::kSampleLast)];
}

}  // namespace

// Starts a conversion by sending the mode byte at ModeIndex alone, then notes that a result is
// due. It waits for nothing; the wait before the read belongs to the caller, which is how the
// sampling loop and the collection can pace it differently.
void frmTSR63101::Trig_TSR6310X() {
    lnk::SharedState& S = lnk::Shared();
    // The table has 11 entries, so an index of -1 would send entry 0 and an index of 12 would send
    // entry 10 instead of reading outside the array.
    const uint8_t mode = ModeTable[std::clamp<int>(ModeIndex, 0, t101::kModeTableSize - 1)];
    txtModeByte->setText(lnk::Hex2(mode));
    lnk::Send(lnk::TransferKind::Quick, S.I2cPipe, t101::TriggerRequest(S.I2cWriteAddr, mode));
    // This flag is what lets Record_Triggered_Light_Count read. That method clears it at its end,
    // so a second call without a new trigger shows "No Trig".
    panels::PanelState().Triggered = true;
}

// Reads the result of the last trigger in two steps, a request and then a separate receive, and
// spreads it over the buffers, the reading boxes and the raw byte boxes. It stores into the slot
// of the present SampleCount, so a caller that wants a new slot has to raise the count first.
void frmTSR63101::Record_Triggered_Light_Count() {
    panels::PanelStateRec& P = panels::PanelState();
    lnk::SharedState& S = lnk::Shared();
    if (!P.Triggered) {
        txtADDec->setText(QStringLiteral("No Trig"));
        return;
    }
    lnk::Send(lnk::TransferKind::Quick, S.I2cPipe, t101::ResultReadRequest(S.ReadCount, S.I2cReadAddr));
    // The request and its reply are separate transfers here, with 100 ms between them. In the
    // sampling loop this comes on top of the delay chosen in the list.
    platform::Sleep(100);
    const lnk::Reply r = lnk::Receive(lnk::TransferKind::Quick, S.I2cPipe + 128, t101::kSingleReadReply);
    Messages();
    // Byte 0 of the reply is the status, so the count starts at byte 1, low byte first: 0A then 05
    // gives 5 * 256 + 10 = 1290.
    stored(P.SampleBuf) = t101::Word(r[1], r[2]);
    // With internal timing the counter slot is left as it was, and txtReading2 below shows
    // whatever that slot already holds.
    if (!P.InternalTiming) stored(P.SampleBuf2) = t101::Word(r[3], r[4]);
    txtReading->setText(forms::Str(stored(P.SampleBuf)));
    txtReading2->setText(forms::Str(stored(P.SampleBuf2)));
    txtSampleByte[0]->setText(lnk::HexU(r[0]));
    txtSampleByte[1]->setText(lnk::Hex2(r[1]));
    txtSampleByte[2]->setText(lnk::HexU(r[2]));
    // The decimal box is computed from the hex text, not from the stored number. Both agree: low
    // 0A and high 05 give "50A", which converts back to 1290.
    QString hex = t101::CountHex(r[1], r[2]);
    txtADHex->setText(hex);
    int32_t value = 0;
    lnk::HexStrToLong(hex, value);
    txtADDec->setText(QString::number(value));
    Messages();
    P.Triggered = false;
}

// --- Sampling loop ----------------------------------------------------------------------------------

class Tsr63101Sample : public panels::SampleSteps {
public:
    QLabel* Status() override { return w_.Label18; }

    explicit Tsr63101Sample(frmTSR63101& w) : w_(w) {}

    // The time-base frame is hidden for the length of the loop, and Ended shows it again. A
    // control added to one of the two methods needs its counterpart in the other.
    void Prepare() override {
        w_.frmTimeBase->setVisible(false);
        panels::ShowSamplingStarted({w_.Label18, w_.cmdSample, nullptr, w_.shpSample, w_.cmdCollectData,
                                     w_.cmdEndSampling, w_.cbReset, w_.Tmr_Integration});
    }

    void Started() override {}

    // One pass triggers, waits, moves to the next slot, then reads into it. Each Messages call
    // lets other handlers run, including the stops and Exit, so the state is checked again after a
    // yield before more goes to the adapter.
    void Pass() override {
        panels::PanelStateRec& P = panels::PanelState();
        // The delay is the list position in ms, not the number it shows.
        const int delay = std::max(0, w_.CboIntTime[5]->currentIndex());
        w_.Trig_TSR6310X();
        // A failed trigger ends the pass there: nothing more goes to the adapter.
        if (panels::TransferFailedThisPass()) return;
        if (delay != 0) {
            platform::Sleep(static_cast<uint32_t>(delay));
            Messages(2);
        }
        // The count stops at kSampleLast, after which each further reading overwrites the last
        // slot. The label shows ten less than the count, so 11 appears as 1 and counts below 10
        // appear as negative numbers.
        if (P.SampleCount < panels::kSampleLast) {
            ++P.SampleCount;
            w_.lblLoop_Count->setText(forms::Str(P.SampleCount - 10));
        }
        Messages();
        // An Exit asked for in a yield: no further transfer, the loop ends at its check.
        if (panels::ExitPending()) return;
        w_.Record_Triggered_Light_Count();
        // The lamp blinks: it takes the good colour if it was off and goes off otherwise, so it
        // changes once for each reading.
        panels::Paint(w_.shpSample, w_.shpSample->fillColorIndex() == panels::ColorOff()
                                        ? panels::ColorGood()
                                        : panels::ColorOff());
        Messages();
        // A conversion triggered meanwhile is read while the link is still held.
        if (lnk::Shared().AbortRequested && P.Triggered && !panels::ExitPending())
            w_.Record_Triggered_Light_Count();
    }

    void ServeQueued() override {}

    // Brings back the controls that the run hid or disabled, and hides both stop buttons. This is
    // the counterpart of Prepare.
    void Ended() override {
        w_.frmTimeBase->setVisible(true);
        w_.cmdEndSampling->setVisible(false);
        w_.cmdAbort->setVisible(false);
        w_.cmdSample->setVisible(true);
        w_.cbReset->setVisible(true);
        w_.cmdCollectData->setEnabled(true);
    }

private:
    frmTSR63101& w_;
};

void frmTSR63101::cmdSample_Click() {
    // The loop-back test holds the link and the chip's mode: no loop starts under it.
    if (loopBackDepth_ > 0) return;
    // The steps object lives on this stack frame and holds a reference to the window, so it is
    // valid just as long as RunSampleLoop has not returned.
    Tsr63101Sample steps(*this);
    panels::RunSampleLoop(steps);
}

void frmTSR63101::cmdEndSampling_Click() {
    // The lamp goes at once; the buttons change back later, when the loop reaches Ended.
    shpSample->setVisible(false);
    panels::EndSampling(Label18);
}

void frmTSR63101::cmdAbort_Click() {
    panels::Terminate(cmdAbort);
}

// --- Collection -------------------------------------------------------------------------------------

class Tsr63101Collect : public panels::CollectSteps {
public:
    explicit Tsr63101Collect(frmTSR63101& w) : w_(w) {
        options.pace.waitMarginMs = 8;
        options.pace.sleepMarginMs = 8;
        options.fullChartSleepMs = 10;
        options.intervalEveryPass = false;
        // The pass that finds the run stopped runs to its end: it triggers, plots and counts.
        options.stoppedPass = panels::StoppedPass::Completes;
    }

    std::optional<int32_t> IntervalMs() override { return panels::LongInBox(*w_.txtInterval); }

    void StartRun(panels::CollectRun&) override {
        panels::PanelStateRec& P = panels::PanelState();
        // Exit stays usable while the run goes on.
        panels::ShowCollectionStarted(w_.Label18, w_.cmdCollectData, w_.cmdSample, w_.cmdStopData, nullptr);
        panels::ClearRunStore(*w_.Picture1);
        // When the interval box yields no number the optional is empty, and the run keeps the
        // interval already in SampleIntervalMs.
        P.SampleIntervalMs = IntervalMs().value_or(P.SampleIntervalMs);
    }

    void RunStarted() override {
        for (QWidget* c : std::initializer_list<QWidget*>{w_.Label6, w_.Label14, w_.txtTime1, w_.txtTime3})
            c->setVisible(true);
    }

    // Reads a result and keeps it, with no trigger of its own: Trigger is a separate step of the
    // skeleton. Unlike the single read, it asks and receives in one exchange without the 100 ms
    // sleep, since the run is paced by its interval.
    void TakeSample(panels::CollectRun& run) override {
        panels::PanelStateRec& P = panels::PanelState();
        lnk::SharedState& S = lnk::Shared();
        // The difference is cut to 32 bits, so the elapsed time stays right even if the
        // millisecond clock wraps to 0 during the interval.
        panels::ShowIfChanged(w_.txtTime3,
                              forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
        const lnk::Reply r =
            lnk::Exchange(lnk::TransferKind::Quick, t101::ResultReadRequest(S.ReadCount, S.I2cReadAddr),
                          t101::kCollectReply);
        // The value goes both into the numbered slot and into LastCount. ChartRow and FinishPass
        // use LastCount, so they need not know which slot was written.
        P.LastCount = stored(P.SampleBuf) = t101::Word(r[1], r[2]);
        if (!P.InternalTiming) P.LastCounter = stored(P.SampleBuf2) = t101::Word(r[3], r[4]);
    }

    void ServeQueued() override {}
    void Trigger() override { w_.Trig_TSR6310X(); }

    void Triggered(panels::CollectRun& run) override {
        panels::ShowIfChanged(w_.txtTime1,
                              forms::Str(static_cast<int32_t>(platform::timeGetTime() - run.startMark)));
    }

    std::optional<int32_t> ChartRow() override {
        // The row is computed against the ScaleMax in force at this moment, with 0 as the bottom
        // of the scale.
        return panels::ChartRowFor(panels::PanelState().LastCount, 0, plot::Waveform().ScaleMax);
    }

    void ShowCount(int32_t captured) override {
        panels::ShowIfChanged(w_.lblLoop_Count, forms::Str(captured));
    }

    void FinishPass(panels::CollectRun&) override {
        const panels::PanelStateRec& P = panels::PanelState();
        panels::ShowIfChanged(w_.txtReading, forms::Str(P.LastCount));
        if (!P.InternalTiming) panels::ShowIfChanged(w_.txtReading2, forms::Str(P.LastCounter));
    }

    void EndRun() override { panels::ShowCollectionEnded(w_.cmdCollectData, w_.cmdSample, w_.cmdStopData); }

    forms::PictureBox& Chart() override { return *w_.Picture1; }
    QLabel* Status() override { return w_.Label18; }

private:
    frmTSR63101& w_;
};

void frmTSR63101::cmdCollectData_Click() {
    // A run that lent the test its link may restart; a fresh one would close the link under it.
    if (loopBackDepth_ > 0 && panels::CollectDepth() == 0) return;
    Tsr63101Collect steps(*this);
    // A click served while a collection runs enters RunCollection again with its own steps object,
    // which is why the guard above looks at the depth and not at a simple running flag.
    panels::RunCollection(steps);
}

// --- Chart ------------------------------------------------------------------------------------------

void frmTSR63101::DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) {
    panels::GridLabelStyle style;
    style.rightAxis = false;
    style.units = false;
    style.caption = t101::AxisCaption();
    style.captionAtLeft = true;
    panels::DrawGridLabels2(target, pic, style);
}

void frmTSR63101::relabelValues() {
    // The labels are refilled before the grid text is redrawn. The trace is cleared last because
    // its rows were computed with the former ScaleMax and would not match the new labels.
    panels::FillValueLabels(panels::PanelState().ValueLabels, 0, plot::Waveform().ScaleMax);
    DrawGridLabels2(*Picture2, *Picture1);
    clearTrace();
}

// --- Recording --------------------------------------------------------------------------------------

void frmTSR63101::cmdStartRec_Click() {
    // This window's file carries the mode byte and the system's own short date and time.
    panels::WriteRecording({txtFilePath, chkAppend, Label18, cmdCollectData, cmdSample},
                           QStringLiteral("Mode ") + txtModeByte->text(), txtInterval->text(),
                           panels::ShortStamp());
}
