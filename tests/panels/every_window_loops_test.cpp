// Every chip window's two loops on the simulated board, each window opened as the start window
// opens it (its model mounted, the console loaded hidden): what a stopped collection counts and
// records, and the faults that end a loop (the adapter pulled, a time-out, the link closed
// under the run) with nothing stored for the pass they hit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <functional>
#include <string>

#include "app/chip_table.h"
#include "every_window.h"
#include "link/log.h"
#include "panels/common/collect_loop.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/tool_windows.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63118.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "sensor_trace_fixture.h"
#include "support/reveal.h"
#include "support/window_input.h"

namespace everywindow {
namespace {

// The controls of a window's loops and recording frame.
struct Loops {
    QPushButton* collect = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* sample = nullptr;
    QPushButton* endSampling = nullptr;
    QLabel* status = nullptr;
    QLineEdit* path = nullptr;
    QPushButton* write = nullptr;
    QLineEdit* interval = nullptr;
};

QPushButton* first(QPushButton* b) {
    return b;
}
QPushButton* first(forms::ControlArray<QPushButton>& a) {
    return a[0];
}

template <class W>
QLineEdit* intervalOf(W& w) {
    if constexpr (requires { w.Chart->txtInterval; })
        return w.Chart->txtInterval;
    else
        return w.txtInterval;
}

template <class W>
Loops loopsOf(W& w) {
    return {w.cmdCollectData, w.cmdStopData, w.cmdSample,          w.cmdEndSampling,
            w.Label18,        w.txtFilePath, first(w.cmdStartRec), intervalOf(w)};
}

struct Window {
    const char* entry;
    std::function<Loops()> loops;
    std::string dataRead;  // the collection's data request, as the trace shows it
    bool stoppedPassCounts;
    // What the user does first where the sampling loop refuses the chip's start state.
    std::function<void()> beforeSampling = {};
};

std::ostream& operator<<(std::ostream& os, const Window& w) {
    return os << w.entry;
}

const std::vector<Window>& windows() {
    static const std::vector<Window> all = {
        {"TSR63118", [] { return loopsOf(frmTSR63118::Default()); }, "OUT 2 02 89 02", false},
        {"TSR63111", [] { return loopsOf(frmTSR63111::Default()); }, "OUT 2 02 89 02", false},
        {"TSR63121", [] { return loopsOf(frmTSR63121::Default()); }, "OUT 2 02 89 02", false},
        {"TSR63123", [] { return loopsOf(frmTSR63123::Default()); }, "OUT 2 02 89 02", false},
        {"TSR63115", [] { return loopsOf(frmTSR63115::Default()); }, "OUT 2 02 89 02", false},
        {"TSR63122", [] { return loopsOf(frmTSR63122::Default()); }, "OUT 2 02 89 02", false},
        {"TSR63103/4", [] { return loopsOf(frmTSR63103::Default()); }, "OUT 2 02 89 04", false},
        {"TSR63113", [] { return loopsOf(frmTSR63113::Default()); }, "OUT 2 02 89 04", false},
        {"TSR63120", [] { return loopsOf(frmTSR63120::Default()); }, "OUT 2 02 89 01", true,
         [] { frmTSR63120::Default().OptPwr.setValue(1, true); }},
        {"TSR63101/2", [] { return loopsOf(frmTSR63101::Default()); }, "OUT 2 02 89", true},
    };
    return all;
}

// The sample count of the run a click starts. Until the run resets it, a yield (one inside the
// press's own handling, or in the run's preparation) still sees the previous run's.
class RunCount {
public:
    RunCount() : before_(panels::PanelState().SampleCount), fresh_(before_ == 0) {}
    // The count, or -1 while it is still the previous run's.
    int now() {
        const int c = panels::PanelState().SampleCount;
        fresh_ = fresh_ || c < before_;
        return fresh_ ? c : -1;
    }

private:
    int before_;
    bool fresh_;
};

// Clicks the stop button as the user does; a click that is lost (the button hidden, covered or
// deaf) fails the test, and the handler then ends the run so that the test does not hang.
class Stopping {
public:
    explicit Stopping(QPushButton* stop) : stop_(stop) {}
    void click(int count) {
        if (at_ >= 0) return;
        at_ = count;
        if (!everywin::UserClick(stop_)) endRun();
    }
    // Called at each yield after the click: a run that counts on has not seen it.
    void check(int count) {
        if (at_ < 0 || ended_ || count < at_ + kLostAfter) return;
        ADD_FAILURE() << "the run went on " << kLostAfter << " samples past the click on \""
                      << stop_->text().toStdString() << '"';
        endRun();
    }
    bool clicked() const { return at_ >= 0; }

private:
    static constexpr int kLostAfter = 20;
    void endRun() {
        ended_ = true;
        stop_->click();
    }
    QPushButton* stop_;
    int at_ = -1;
    bool ended_ = false;
};

class EveryWindow : public sensortest::SensorTraceFixture {
protected:
    // The start window's steps for the chip's row: its model on the board, the console hidden,
    // the trace and the log cleared, the window shown.
    Loops open(const Window& win) {
        frmI2C_General::Default().Hide();
        for (const win::ChipRow& row : app::ChipRows(backend->board())) {
            if (row.entry != QLatin1String(win.entry)) continue;
            row.mount();
            if (row.preLoad) row.preLoad();
            clearTrace();
            lnk::ClearLogForTests();
            row.open();
            return win.loops();
        }
        ADD_FAILURE() << "no row " << win.entry;
        return {};
    }

    // Runs the button's loop as the user starts it, through the window in the view that shows
    // the button, calling onYield(SampleCount) at each yield outside a transfer once the run
    // counts; a loop still running after `limit` samples is stopped with a click on its stop
    // button, and the result says so.
    bool runLoop(const Loops& l, bool collection, int limit, const std::function<void(int)>& onYield) {
        QPushButton* start = collection ? l.collect : l.sample;
        everywin::Showing(*start->window(), start);
        Stopping stop(collection ? l.stop : l.endSampling);
        RunCount count;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight()) return;
            const int c = count.now();
            if (c < 0) return;
            stop.check(c);
            if (onYield) onYield(c);
            if (c >= limit) stop.click(c);
        });
        everywin::UserClick(start);
        forms::SetYieldHook(nullptr);
        return !stop.clicked();
    }
};

class StoppedCollection : public EveryWindow, public ::testing::WithParamInterface<Window> {};

// The file's Qty counts the samples from the eleventh on: the data reads less 11, and one fewer
// where the pass that finds the run stopped reads but does not count.
TEST_P(StoppedCollection, TheFilesQtyFollowsTheDataReads) {
    const Window& win = GetParam();
    const Loops l = open(win);
    ASSERT_TRUE(l.collect);
    Stopping stop(l.stop);
    RunCount count;
    clearTrace();
    int reads = 0;
    // Counted before each clear: the run's reads up to the stop, then the stopped pass's.
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        const int c = count.now();
        stop.check(c);
        if (stop.clicked()) return;
        if (c >= 25 && lnk::Shared().CollectRunning) {
            reads += int(lines(win.dataRead).size());
            clearTrace();
            stop.click(c);
        }
    });
    everywin::UserClick(l.collect);
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(stop.clicked());
    reads += int(lines(win.dataRead).size());
    ASSERT_FALSE(lnk::Shared().CollectRunning);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Data.txt");
    l.path->setText(path);
    // The compact view of some windows hides "Write to Disk": the user shows it first.
    everywin::Showing(*l.collect->window(), l.write);
    ASSERT_TRUE(everywin::UserClick(l.write));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dialogs.prompts().size();
    const QString header = QString::fromLatin1(f.readLine());
    const qsizetype at = header.lastIndexOf(QStringLiteral("Qty"));
    ASSERT_GE(at, 0) << header.toStdString();
    const int qty = header.mid(at + 3).trimmed().toInt();
    EXPECT_EQ(qty, reads - 11 - (win.stoppedPassCounts ? 0 : 1)) << header.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, StoppedCollection, ::testing::ValuesIn(windows()), [](const auto& info) {
    std::string n = info.param.entry;
    for (char& c : n)
        if (c == '/') c = '_';
    return n;
});

// The faults a loop meets at its 25th sample.
enum class Fault {
    Unplugged,   // the adapter pulled out
    TimedOut,    // the request and its reply time out
    Closed,      // the link closed under the run, and no adapter answers a new open
    ShortReply,  // the next reply delivers only its status byte
    DeviceInfo,  // the kit's device information fails while the board stays attached
    Nak,         // the chip stops acknowledging
};

// A reply that is short, a device-information call that fails while the transfers work, and a
// chip that stops acknowledging are no failed transfer: the adapter delivers a reply.
bool EndsTheLoop(Fault f) {
    return f == Fault::Unplugged || f == Fault::TimedOut || f == Fault::Closed;
}

struct FaultCase {
    Window window;
    bool collection;
    Fault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.window.entry << (c.collection ? " collection" : " sampling") << " fault " << int(c.fault);
}

std::vector<FaultCase> faultCases() {
    std::vector<FaultCase> out;
    for (const Window& w : windows())
        for (bool collection : {true, false})
            for (Fault f : {Fault::Unplugged, Fault::TimedOut, Fault::Closed, Fault::ShortReply,
                            Fault::DeviceInfo, Fault::Nak})
                out.push_back({w, collection, f});
    return out;
}

class LoopFault : public EveryWindow, public ::testing::WithParamInterface<FaultCase> {};

// The loop ends at the first failed or refused transfer: that pass stores nothing, no zero
// reading is recorded, the status shows the run halted and the log says which transfer failed,
// in a line or two, not one per pass. A fault that still delivers a reply leaves the loop going.
TEST_P(LoopFault, TheLoopEndsAtTheFirstFailedTransferAndStoresNothingForIt) {
    const FaultCase& c = GetParam();
    const Loops l = open(c.window);
    ASSERT_TRUE(l.collect && l.sample);
    if (!c.collection && c.window.beforeSampling) c.window.beforeSampling();
    int atFault = -1;
    QString logAtFault, logAtLimit;
    std::array<int32_t, panels::kSampleLast + 1> atFaultStore{};
    const bool endedByItself = runLoop(l, c.collection, 60, [&](int n) {
        if (atFault >= 0 && n >= 59 && logAtLimit.isEmpty()) logAtLimit = log();
        if (atFault >= 0 || n < 25) return;
        atFault = n;
        logAtFault = log();
        atFaultStore = panels::PanelState().SampleBuf;
        switch (c.fault) {
            case Fault::Unplugged:
                backend->unplug();
                break;
            case Fault::TimedOut:
                backend->injectTimeOuts(2);
                break;
            case Fault::Closed:
                backend->setAttachAfterPolls(1 << 30);
                panels::ConsoleDisconnect();
                break;
            case Fault::ShortReply:
                backend->board()->shortenNextReply(1);
                break;
            case Fault::DeviceInfo:
                backend->setDeviceInfoFailure(usbkit::WD_OPERATION_FAILED);
                break;
            case Fault::Nak:
                backend->board()->setNak(0x44, true);
                break;
        }
    });
    ASSERT_GE(atFault, 0) << "the loop never reached its 25th sample";
    // A window whose transfers refresh the device information before each one meets its failure
    // as a failed transfer; the quick transfers never ask for it.
    if (!EndsTheLoop(c.fault) && !(c.fault == Fault::DeviceInfo && endedByItself)) {
        // The transfers still succeed: the loop goes on (a chip that does not acknowledge reads
        // as 0, which only the reply's status byte tells), and no failure is told pass after pass
        // (a window whose sampling opens the link for each sample logs those opens anyway).
        EXPECT_FALSE(endedByItself) << "the loop ended at a transfer that succeeded";
        EXPECT_GE(panels::PanelState().SampleCount, 59);
        const QString meanwhile = logAtLimit.mid(logAtFault.size());
        EXPECT_LE(meanwhile.count(QStringLiteral("Pipe")) + meanwhile.count(QStringLiteral("Not opened")) +
                      meanwhile.count(QStringLiteral("failed")),
                  3)
            << meanwhile.toStdString();
        return;
    }
    EXPECT_TRUE(endedByItself) << "the loop went on after the fault";
    const panels::PanelStateRec& P = panels::PanelState();
    EXPECT_LE(P.SampleCount, atFault);
    EXPECT_GE(P.SampleCount, atFault - 1);
    // Nothing past the counted samples was written: a collection's next slot, a sampling run's
    // slot after its count (its first sample is at index 1), keep their start value.
    const int next = c.collection ? P.SampleCount : P.SampleCount + 1;
    for (int i = next; i <= panels::kSampleLast; ++i)
        ASSERT_EQ(P.SampleBuf[size_t(i)], 1) << "the failed pass stored a reading at " << i;
    for (int i = 0; i + 1 < atFault; ++i) EXPECT_EQ(P.SampleBuf[size_t(i)], atFaultStore[size_t(i)]) << i;
    EXPECT_EQ(l.status->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(panels::LoopRunning());
    // The run's end may open the link for its own writes (the TSR63118 powers its chip down,
    // with its lamps), each telling its own failure once; what counts is that nothing is told
    // pass after pass.
    const QString added = log().mid(logAtFault.size());
    const auto failures = added.count(QStringLiteral("Pipe"));
    EXPECT_GE(failures, 1) << "no line names the failed transfer:\n" << added.toStdString();
    EXPECT_LE(failures, 10) << added.toStdString();
}

std::string faultCaseName(const ::testing::TestParamInfo<FaultCase>& info) {
    std::string n = info.param.window.entry;
    for (char& ch : n)
        if (ch == '/') ch = '_';
    n += info.param.collection ? "_Collection" : "_Sampling";
    switch (info.param.fault) {
        case Fault::Unplugged:
            return n + "_Unplugged";
        case Fault::TimedOut:
            return n + "_TimedOut";
        case Fault::Closed:
            return n + "_Closed";
        case Fault::ShortReply:
            return n + "_ShortReply";
        case Fault::DeviceInfo:
            return n + "_DeviceInfo";
        case Fault::Nak:
            break;
    }
    return n + "_Nak";
}

INSTANTIATE_TEST_SUITE_P(EveryWindowLoopAndFault, LoopFault, ::testing::ValuesIn(faultCases()),
                         faultCaseName);

// How a stop reaches a loop that waits in a delay box's delay.
enum class Stopper {
    WindowClick,    // a press and release on the stop button through the top-level window
    Terminate,      // "Terminate": ends a sampling loop's delay, not a collection's
    TitleBarClose,  // the window closed from its title bar: as Exit
};

struct DelayCase {
    const char* name;
    const char* entry;
    bool collection;
    // Chooses the operation that waits in the box and gives the box kDelayMs.
    std::function<void()> prepare;
};

constexpr int kDelayMs = 20000;
const QString kDelay = QString::number(kDelayMs);

template <class W>
void oneShotDelay(W& w, int once) {
    w.OptMeasure.setValue(once, true);
    w.txtSampling_Delay->setText(kDelay);
}

const std::vector<DelayCase>& delayCases() {
    static const std::vector<DelayCase> all = {
        // "ALS Once": each pass writes the command and waits the box before its read.
        {"TSR63118OneShot", "TSR63118", true, [] { oneShotDelay(frmTSR63118::Default(), 1); }},
        {"TSR63118Sampling", "TSR63118", false, [] { oneShotDelay(frmTSR63118::Default(), 1); }},
        // External timing with "Delay to first Sync": the sync waits its box.
        {"TSR63118FirstSync", "TSR63118", true,
         [] {
             frmTSR63118& w = frmTSR63118::Default();
             w.OptExtTime.setValue(1, true);
             w.txtSync1Delay[0]->setText(kDelay);
         }},
        {"TSR63115OneShot", "TSR63115", true, [] { oneShotDelay(frmTSR63115::Default(), 1); }},
        {"TSR63115Sampling", "TSR63115", false, [] { oneShotDelay(frmTSR63115::Default(), 1); }},
        {"TSR63120OneShot", "TSR63120", true,
         [] {
             frmTSR63120& w = frmTSR63120::Default();
             w.ChkOneShot->setValue(1);
             w.txtOneShotDelay->setText(kDelay);
         }},
        {"TSR63120Sync", "TSR63120", true,
         [] {
             frmTSR63120& w = frmTSR63120::Default();
             w.OptITime.setValue(4, true);
             w.OptMeasQty.setValue(0, true);
             w.txtDelaySync[0]->setText(kDelay);
         }},
    };
    return all;
}

struct DelayStop {
    DelayCase delay;
    Stopper stopper;
};

std::vector<DelayStop> delayStops() {
    std::vector<DelayStop> out;
    for (const DelayCase& d : delayCases())
        for (Stopper s : {Stopper::WindowClick, Stopper::Terminate, Stopper::TitleBarClose})
            out.push_back({d, s});
    return out;
}

std::string delayStopName(const ::testing::TestParamInfo<DelayStop>& info) {
    std::string n = info.param.delay.name;
    switch (info.param.stopper) {
        case Stopper::WindowClick:
            return n + "_StopClickedThroughTheWindow";
        case Stopper::Terminate:
            return n + "_Terminate";
        case Stopper::TitleBarClose:
            break;
    }
    return n + "_TitleBarClose";
}

void PrintTo(const DelayStop& d, std::ostream* os) {
    *os << d.delay.name << " stopper " << int(d.stopper);
}

class DelayStopTest : public EveryWindow, public ::testing::WithParamInterface<DelayStop> {
protected:
    void TearDown() override {
        ticker_.stop();
        EveryWindow::TearDown();
    }
    QTimer ticker_;
};

// A stop one second into a 20-second delay ends it within milliseconds and the pass it cut
// short stores nothing and reads nothing; Terminate ends a sampling loop's delay but only asks
// a collection to stop; a window closed from its title bar ends as Exit does.
TEST_P(DelayStopTest, TheDelayEndsAtTheStopAndItsPassStoresNothing) {
    const DelayStop& c = GetParam();
    const Window* win = nullptr;
    for (const Window& w : windows())
        if (std::string(w.entry) == c.delay.entry) win = &w;
    ASSERT_TRUE(win);
    const Loops l = open(*win);
    if (!c.delay.collection && win->beforeSampling) win->beforeSampling();
    c.delay.prepare();
    forms::Form* form = qobject_cast<forms::Form*>(l.collect->window());
    ASSERT_TRUE(form);
    QPushButton* terminate = form->findChild<QPushButton*>(QStringLiteral("cmdAbort"));

    const bool terminateOnly = c.stopper == Stopper::Terminate && c.delay.collection;
    int64_t delayFrom = -1, stopAt = -1, finalStopAt = -1;
    bool stillRunning = false;
    int countAtStop = -1;
    size_t traceAtStop = 0;
    QPushButton* stopButton = c.delay.collection ? l.stop : l.endSampling;
    ticker_.setInterval(0);
    QObject::connect(&ticker_, &QTimer::timeout, [&] {
        const bool inDelay = lnk::Shared().KeepConnected && forms::TransferInFlight();
        const int64_t now = clock.nowMs();
        if (stopAt >= 0) {
            // After Terminate in a collection the delay runs out and the run goes on: Stop ends
            // it in its next delay.
            if (terminateOnly && finalStopAt < 0 && now >= delayFrom + kDelayMs + 1) {
                stillRunning = lnk::Shared().CollectRunning && panels::CollectDepth() > 0;
                finalStopAt = now;
                everywin::UserClick(l.stop);
            }
            return;
        }
        if (!inDelay) return;
        if (delayFrom < 0) delayFrom = now;
        if (now < delayFrom + 1000) return;
        stopAt = now;
        countAtStop = panels::PanelState().SampleCount;
        traceAtStop = trace().size();
        switch (c.stopper) {
            case Stopper::WindowClick:
                everywin::UserClick(stopButton);
                break;
            case Stopper::Terminate:
                ASSERT_TRUE(terminate);
                // Hidden in the layout: its handler runs as Exit's first step does.
                QMetaObject::invokeMethod(terminate, "click");
                break;
            case Stopper::TitleBarClose:
                form->close();
                break;
        }
    });
    ticker_.start();
    // A loop that never stops ends the test after a few delays instead of hanging it.
    const bool endedByItself = runLoop(l, c.delay.collection, 3, {});
    ticker_.stop();
    const int64_t endedAt = clock.nowMs();
    ASSERT_GE(stopAt, 0) << "the loop never waited in the delay";
    EXPECT_TRUE(endedByItself) << "the loop went on after its stop";
    if (terminateOnly) {
        ASSERT_GE(finalStopAt, 0);
        EXPECT_TRUE(stillRunning) << "Terminate ended a collection's delay";
        EXPECT_LE(endedAt - finalStopAt, 5);
        return;
    }
    EXPECT_LE(endedAt - stopAt, 5) << "the delay went on after the stop";
    EXPECT_EQ(panels::PanelState().SampleCount, countAtStop) << "the cut pass counted a sample";
    // Nothing was read after the stop: the conversion the delay waited for never finished.
    for (size_t i = traceAtStop; i < trace().size(); ++i)
        EXPECT_NE(trace()[i].rfind(win->dataRead, 0), 0u) << "read after the stop: " << trace()[i];
    EXPECT_FALSE(lnk::Link().UsbOpened);
    if (c.stopper == Stopper::TitleBarClose) {
        EXPECT_FALSE(form->IsLoaded()) << "the window closed as Exit does";
    } else if (c.stopper != Stopper::Terminate) {
        EXPECT_EQ(l.status->text(), "Data Collection Halted");
    }
}

INSTANTIATE_TEST_SUITE_P(DelayBoxes, DelayStopTest, ::testing::ValuesIn(delayStops()), delayStopName);

struct LoopCase {
    Window window;
    bool collection;
};

void PrintTo(const LoopCase& c, std::ostream* os) {
    *os << c.window.entry << (c.collection ? " collection" : " sampling");
}

std::vector<LoopCase> loopCases() {
    std::vector<LoopCase> out;
    for (const Window& w : windows())
        for (bool collection : {true, false}) out.push_back({w, collection});
    return out;
}

std::string loopCaseName(const ::testing::TestParamInfo<LoopCase>& info) {
    std::string n = info.param.window.entry;
    for (char& ch : n)
        if (ch == '/') ch = '_';
    return n + (info.param.collection ? "_Collection" : "_Sampling");
}

class NeverOpened : public EveryWindow, public ::testing::WithParamInterface<LoopCase> {};

// No adapter answers the run's open: the run's first transfer is refused or fails, the run ends
// there with nothing stored and says so, and the log grows by the open's failure and a line or
// two, not by lines pass after pass.
TEST_P(NeverOpened, ARunOnALinkThatNeverOpenedEndsAtOnceAndSaysSo) {
    const LoopCase& c = GetParam();
    const Loops l = open(c.window);
    if (!c.collection && c.window.beforeSampling) c.window.beforeSampling();
    backend->setAttachAfterPolls(1 << 30);
    const QString before = log();
    const bool endedByItself = runLoop(l, c.collection, 5, {});
    EXPECT_TRUE(endedByItself) << "the run went on on a closed link";
    const panels::PanelStateRec& P = panels::PanelState();
    EXPECT_EQ(P.SampleCount, 0);
    for (int i = 0; i <= panels::kSampleLast; ++i) ASSERT_EQ(P.SampleBuf[size_t(i)], 1) << i;
    EXPECT_EQ(l.status->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Link().UsbOpened);
    // Each register operation of the start and the end opens the link for itself and tells
    // its failed open (two entries); beyond those, the run adds a few lines, not one per pass.
    const QString added = log().mid(before.size());
    const auto opens = added.count(QStringLiteral("Setting eventable up"));
    EXPECT_LE(added.count(QStringLiteral("\r\n\r\n")), 2 * opens + 4) << added.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryWindowLoop, NeverOpened, ::testing::ValuesIn(loopCases()), loopCaseName);

class IntervalBoxLeft : public EveryWindow, public ::testing::WithParamInterface<Window> {};

// Leaving the interval box stops a running collection: the status line then shows the run
// halted, as Stop does, not "Data Collection In Process".
TEST_P(IntervalBoxLeft, ARunStoppedByLeavingTheIntervalBoxShowsItHalted) {
    const Loops l = open(GetParam());
    ASSERT_TRUE(l.interval && l.path);
    QWidget* top = l.collect->window();
    // The compact views of some windows hide the box: the full view shows it.
    everywin::Showing(*top, l.interval);
    QApplication::setActiveWindow(top);
    testsupport::Settle();
    ASSERT_TRUE(l.interval->isVisible());
    bool left = false;
    const bool endedByItself = runLoop(l, true, 40, [&](int n) {
        if (left || n < 5 || !lnk::Shared().CollectRunning) return;
        left = true;
        // Where the screen is smaller than the window, the user scrolls to the box first: the
        // start button may lie elsewhere.
        testsupport::ClickShown(l.interval);
        ASSERT_TRUE(l.interval->hasFocus());
        // Tab takes the focus on to the next control.
        testsupport::WindowKey(l.interval, Qt::Key_Tab);
    });
    ASSERT_TRUE(left);
    EXPECT_FALSE(l.interval->hasFocus());
    EXPECT_TRUE(endedByItself) << "leaving the box did not stop the run";
    EXPECT_EQ(l.status->text(), "Data Collection Halted");
    EXPECT_TRUE(l.collect->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Windows, IntervalBoxLeft, ::testing::ValuesIn(windows()), [](const auto& info) {
    std::string n = info.param.entry;
    for (char& c : n)
        if (c == '/') c = '_';
    return n;
});

}  // namespace
}  // namespace everywindow
