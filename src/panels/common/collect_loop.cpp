#include "panels/common/collect_loop.h"

#include <cmath>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/loop_pass.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/tool_windows.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/doevents.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/widgets.h"
#include "plot/modwaveform_als.h"

namespace panels {

namespace {
int gDepth = 0;
std::function<void(const PaceSample&)> gProbe;
// The steps of the run that takes up restarts, and whether one was asked for.
CollectSteps* gActive = nullptr;
bool gRestart = false;

// A run's boxes reach the screen at its pace, and show their last texts once it has ended.
struct DepthGuard {
    DepthGuard() { ++gDepth; }
    ~DepthGuard() { --gDepth; }
    forms::PacedTexts texts;
};

int32_t signedDiff(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b);
}
}  // namespace

int CollectDepth() {
    return gDepth;
}

void SetPaceProbe(std::function<void(const PaceSample&)> probe) {
    gProbe = std::move(probe);
}

bool RestartPending() {
    return gRestart;
}

bool WaitForDeadline(uint32_t deadline, const PaceOptions& pace) {
    bool yielded = false;
    const auto sleepMargin = static_cast<uint32_t>(pace.sleepMarginMs);
    const lnk::SharedState& S = lnk::Shared();
    const auto stopped = [&S] { return !S.CollectRunning; };
    // Signed differences against the wrapping clock: "now < deadline - margin" and so on. The
    // sleep handles events as they come, so Stop, option clicks and repaints act within
    // milliseconds at any interval; a run stopped (or restarted) meanwhile waits no longer.
    while (signedDiff(platform::timeGetTime(), deadline) < -pace.waitMarginMs && !stopped()) {
        Messages();
        yielded = true;
        const uint32_t now = platform::timeGetTime();
        if (signedDiff(now + sleepMargin, deadline) < 0 && !stopped())
            forms::SleepResponsive(static_cast<uint32_t>(signedDiff(deadline, now + sleepMargin)), stopped);
    }
    return yielded;
}

std::optional<int32_t> ChartRowFor(int32_t reading, int32_t scaleMin, int32_t scaleMax) {
    // A minimum above the maximum is a legal, inverted scale; only no span at all has no row.
    const int64_t span = int64_t(scaleMax) - scaleMin;
    if (span == 0) return std::nullopt;
    const double diff = double(int64_t(reading) - scaleMin);
    return forms::CLng(304.0 - diff * (304.0 / double(span)));
}

std::optional<int32_t> SignedChartRowFor(double reading, int32_t scaleMin, int32_t span) {
    if (span == 0) return std::nullopt;  // a negative span draws the trace inverted
    const double k = 304.0 / span;
    double r = reading;
    if (scaleMin < 0) r = reading + std::abs(double(scaleMin));
    if (scaleMin > 0) r = reading - scaleMin;
    return forms::CLng(304.0 - r * k);
}

int32_t ClampChartRow(int32_t row) {
    if (row >= 304) return 304;
    if (row < 1) return 1;
    return row;
}

void UpdateStatistics(int32_t value, const QString& text, const QString& hex,
                      forms::ControlArray<forms::TextBox>& boxes, double& every25) {
    PanelStateRec& P = PanelState();
    auto set = [&](int i, const QString& t) {
        forms::TextBox* b = boxes[i];
        if (b && b->text() != t) b->setText(t);
    };
    if (P.ReadingMax < value) {
        P.ReadingMax = value;
        set(0, text);
        set(1, hex);
    }
    if (P.ReadingMin > value) {
        P.ReadingMin = value;
        set(2, text);
        set(3, hex);
    }
    every25 += 1;
    if (every25 > 25) {
        every25 = 0;
        set(4, text);
        set(5, hex);
    }
}

void ClearStatistics(forms::ControlArray<forms::TextBox>& boxes, int last) {
    PanelStateRec& P = PanelState();
    P.ReadingMax = -9999999;
    P.ReadingMin = 9999999;
    for (int i = 0; i <= last; ++i)
        if (forms::TextBox* b = boxes[i]) b->clear();
}

QString ReadingHex(uint8_t high, uint8_t low) {
    QString s = lnk::HexU(high) + lnk::Hex2(low);
    while (s.size() < 4) s.prepend(QLatin1Char('0'));
    return s;
}

void ClearRunStore(forms::PictureBox& chart) {
    PanelStateRec& P = PanelState();
    plot::WaveformState& W = plot::Waveform();
    for (int i = 0; i <= plot::kNewestColumn; ++i) W.PlotTrace[i] = 1;
    plot::RestorePlotBackground(chart);
    W.TraceStartCol = plot::kNewestColumn;
    P.SampleCount = 0;
    P.SampleBuf.fill(1);
    P.SampleBuf2.fill(1);
}

void ResetRunRanges() {
    PanelStateRec& P = PanelState();
    P.OverRangeCount = 0;
    P.UnderRangeCount = 0;
    P.PeakReading = -999999;
    P.NextGainIndex = P.GainIndex;
    P.NextIrdrIndex = P.IrdrIndex;
}

void StartWrites(CollectRun& run, const std::function<void()>& writeCommand,
                 const std::function<void()>& writeControl, const forms::TextBox* delayBox,
                 forms::TextBox* intervalBox) {
    PanelStateRec& P = PanelState();
    plot::WaveformState& W = plot::Waveform();
    writeCommand();
    writeControl();
    P.ConversionDelayMs = forms::CInt(forms::Val(delayBox->text())).value_or(P.ConversionDelayMs);
    intervalBox->setVisible(true);
    if (P.ProxIrMode) {
        intervalBox->setVisible(false);
        run.interval = 0;
    }
    W.ScaleSpan = W.ScaleMax - W.ScaleMin;
}

std::optional<lnk::Reply> TakeDirectReading(const DirectReading& d) {
    if (d.once) {
        if (d.writeCommand) d.writeCommand();
        Messages();
        if (ExitPending() || TransferFailedThisPass()) return std::nullopt;
    }
    if (d.syncFirst) {
        if (d.syncDelay && !d.syncDelay()) return std::nullopt;
        if (d.sync) d.sync();
        if (TransferFailedThisPass()) return std::nullopt;
    }
    if (d.once && d.conversionWait && !d.conversionWait()) return std::nullopt;
    // Request and reply are one exchange: nothing else may use the record between them.
    forms::TransferScope exchange;
    return SendRegisterRead(2, d.address, d.dataRegister, d.replyLength);
}

namespace {
// A running collection repaints its chart at the screen's pace rather than on every pass;
// a run started inside another one's end keeps the setting of the run around it.
class ChartCoalescing {
public:
    explicit ChartCoalescing(forms::PictureBox& chart) : chart_(chart), previous_(chart.refreshCoalescing()) {
        chart_.setRefreshCoalescing(kChartFrameMs);
    }
    ~ChartCoalescing() { chart_.setRefreshCoalescing(previous_); }
    ChartCoalescing(const ChartCoalescing&) = delete;
    ChartCoalescing& operator=(const ChartCoalescing&) = delete;

private:
    static constexpr int kChartFrameMs = 16;
    forms::PictureBox& chart_;
    int previous_;
};

// While the passes run, a start asked for is a restart of this run.
class ActiveRun {
public:
    explicit ActiveRun(CollectSteps& steps) : previous_(gActive) {
        gActive = &steps;
        gRestart = false;
    }
    ~ActiveRun() {
        gActive = previous_;
        gRestart = false;
    }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;

private:
    CollectSteps* previous_;
};

void startSequence(CollectSteps& steps, CollectRun& run) {
    lnk::SharedState& S = lnk::Shared();
    run = CollectRun{};
    run.interval = steps.IntervalMs().value_or(0);
    platform::timeBeginPeriod(1);
    steps.StartRun(run);

    // An Exit pressed while the start ran (its button still shows then) takes no link and runs
    // no pass.
    if (ExitPending()) {
        S.CollectRunning = false;
        return;
    }
    S.CollectRunning = true;
    steps.RunStarted();
    run.startMark = platform::timeGetTime();
    run.passMark = run.startMark;
    run.deadline = run.startMark + static_cast<uint32_t>(run.interval);

    // A restart finds the link held and keeps it.
    if (!S.KeepConnected) {
        ConsoleConnect();
        Messages();
    }
    S.KeepConnected = true;
    // A Stop clicked while the start yielded (the open yields 10000 times) ends the run before
    // its first pass; every start clears AbortRequested first, so only that click sets it.
    S.CollectRunning = !S.AbortRequested;
}

// A pass that cannot be kept: its store put back, the run stopped, and a failed transfer
// reported on the status line and in the log.
void spoiled(CollectSteps& steps, const PassRecord& pass) {
    pass.Restore();
    lnk::Shared().CollectRunning = false;
    if (pass.Failed()) ReportFailedPass(steps.Status());
}

// Passes until CollectRunning is found clear or a restart is asked for; a restart ends the pass
// at the next step, as a cleared CollectRunning skips the trigger.
void passes(CollectSteps& steps, CollectRun& run) {
    lnk::SharedState& S = lnk::Shared();
    PanelStateRec& P = PanelState();
    plot::WaveformState& W = plot::Waveform();
    const CollectOptions& opt = steps.options;

    while (S.CollectRunning && !gRestart && !ExitPending()) {
        ++run.passes;
        const PassRecord pass;
        if (opt.intervalEveryPass)
            if (auto iv = steps.IntervalMs()) run.interval = *iv;
        steps.BeginPass(run);
        if (pass.Spoiled()) {
            spoiled(steps, pass);
            break;
        }
        const bool paced = steps.Paced();
        const bool yielded = paced && WaitForDeadline(run.deadline, opt.pace);
        if (paced && gProbe) gProbe({run.deadline, platform::CurrentClock().nowUs()});
        // From the wake to the trigger's mark no repaint runs, so none pushes the next deadline back.
        std::optional<forms::PaintHold> noPaint(std::in_place);
        // A pass whose deadline has passed would otherwise yield only inside its transfers,
        // where clicks wait: the Stop button could never get through.
        if (!yielded) Messages();
        // A restart or an Exit ends the pass before it reads again.
        if (gRestart || ExitPending()) break;
        steps.TakeSample(run);
        if (gRestart || ExitPending()) break;
        // A failed or refused transfer, or a delay that a stop cut short: nothing of the pass
        // is kept, and the run ends.
        if (pass.Spoiled()) {
            spoiled(steps, pass);
            break;
        }

        if (P.WritePending && (S.CollectRunning || opt.serveQueuedWhenStopped)) {
            P.WritePending = false;
            steps.ServeQueued();
        }

        const bool running = S.CollectRunning;
        if (running || opt.stoppedPass == StoppedPass::Completes) steps.Trigger();
        if (pass.Spoiled()) {
            spoiled(steps, pass);
            break;
        }
        if (running || opt.stoppedPass != StoppedPass::StoresOnly) {
            run.passMark = platform::timeGetTime();
            run.deadline = run.passMark + static_cast<uint32_t>(run.interval);
            noPaint.reset();
            steps.Triggered(run);
            if (auto row = steps.ChartRow()) W.PlotTrace[plot::kNewestColumn] = *row;
            W.PlotTrace[plot::kNewestColumn] = ClampChartRow(W.PlotTrace[plot::kNewestColumn]);
            if (P.SampleCount < kSampleLast) ++P.SampleCount;
        }
        noPaint.reset();
        if (gRestart || ExitPending()) break;

        if (P.SampleCount > 10) {
            steps.ShowCount(P.SampleCount - 10);
            plot::ScrollTrace(steps.Chart(), W.TraceStartCol);
            if (W.TraceStartCol < 2)
                platform::Sleep(opt.fullChartSleepMs);
            else
                --W.TraceStartCol;
        }

        steps.FinishPass(run);
        run.startMark = run.passMark;
    }
}

void endSequence(CollectSteps& steps) {
    lnk::SharedState& S = lnk::Shared();
    if (steps.options.restoreBeforeRelease) {
        S.AbortRequested = false;
        steps.EndRun();
        steps.ReleaseLink();
    } else {
        steps.ReleaseLink();
        S.AbortRequested = false;
        steps.EndRun();
    }
    // An Exit under way skips what the chip does last: it may write to the chip.
    if (!ExitPending()) steps.AfterRun();
    forms::FlushPaints();  // the run's last state reaches the screen at the next yield
}
}  // namespace

void CollectSteps::ReleaseLink() {
    lnk::Shared().KeepConnected = false;
    ConsoleDisconnect();
    Messages();
}

namespace {
void runCollection(CollectSteps& steps);
}

CollectOutcome RunCollection(CollectSteps& steps) {
    lnk::SharedState& S = lnk::Shared();
    if (gActive) {
        gRestart = true;
        S.CollectRunning = false;
        return CollectOutcome::Restarting;
    }
    // The sample loop holds the link for itself: a collection would send on it behind its back.
    if (SampleDepth() > 0 || !steps.MayStart()) return CollectOutcome::Refused;

    runCollection(steps);
    RunExitWhenIdle();
    return CollectOutcome::Ran;
}

namespace {
void runCollection(CollectSteps& steps) {
    DepthGuard depth;
    ChartCoalescing coalescing(steps.Chart());
    {
        ActiveRun active(steps);
        CollectRun run;
        for (;;) {
            gRestart = false;
            startSequence(steps, run);
            passes(steps, run);
            // A stop pressed after the restart was asked for (it sets AbortRequested, which
            // every start clears) ends the run, as it would have ended the restarted one.
            if (!gRestart || ExitPending() || lnk::Shared().AbortRequested || !steps.MayStart()) break;
        }
    }
    // A start asked for from here on is a run of its own.
    endSequence(steps);
}
}  // namespace

}  // namespace panels
