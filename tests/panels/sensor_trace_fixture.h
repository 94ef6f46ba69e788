// The root of every sensor window's test on the simulated board (the family fixtures mount
// their chip on it): the console loaded hidden as the start window leaves it, scripted dialogs,
// the trace read back as requests, pin exchanges and link opens with the fake clock's time of
// each, and the user's runs of the sampling loop and the collection.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "support/sim_fixture.h"
#include "windows/frmI2C_General.h"

namespace sensortest {

class SensorTraceFixture : public testsupport::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        forms::ResetRuntime();
        panels::ResetSharedState();
        panels::ResetExitPending();
        forms::SetDialogs(&dialogs);
    }
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        QCoreApplication::processEvents();
        forms::ResetRuntime();
        forms::SetDialogs(nullptr);
        SimFixture::TearDown();
    }

    // Starts over as the next test would: the windows unloaded, a fresh board, chip and shared
    // state, so a case of a table can begin from a freshly loaded window.
    void startOver() {
        TearDown();
        SetUp();
    }

    // The start window's steps for a chip's row: the start window hidden, the trace (and, with
    // clearLog, the link's log) cleared before the load, then the window shown.
    template <class W>
    W& openWindow(bool clearLog = true) {
        return openWindow<W>(&W::Default, clearLog);
    }
    // The same for the window a suite's row gives.
    template <class W>
    W& openWindow(W& (*instance)(), bool clearLog = true) {
        frmI2C_General::Default().Hide();
        clearTrace();
        if (clearLog) lnk::ClearLogForTests();
        W& w = instance();
        w.Show();
        return w;
    }

    // Trace lines that start with prefix, in order.
    static std::vector<std::string> lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : trace())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    static std::vector<std::string> requests() { return lines("OUT 2 "); }
    static std::vector<std::string> i2c() {
        std::vector<std::string> out;
        for (const std::string& l : trace())
            if (l.rfind("OUT 2 ", 0) == 0 || l.rfind("IN 130", 0) == 0) out.push_back(l);
        return out;
    }
    static int opens() { return int(lines("ATTACH").size()); }
    static int count(const QString& text, const QString& what) { return int(text.count(what)); }
    static int alreadyOpened() { return count(log(), QStringLiteral("Already Opened")); }

    static void typeKey(QWidget* box, int key, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &e);
    }
    static void typeAndEnter(QLineEdit* box, const QString& text) {
        box->setText(text);
        typeKey(box, Qt::Key_Return, QStringLiteral("\r"));
    }

    // Records the fake clock's time of every trace line as it appears (at the next yield).
    struct Timed {
        std::string line;
        uint32_t ms;
    };
    void timeTrace(std::function<void()> onYield = {}) {
        startTiming();
        forms::SetYieldHook([this, onYield] {
            noteTimes();
            if (onYield) onYield();
        });
    }
    void startTiming() {
        timed.clear();
        seen = trace().size();
    }
    void noteTimes() {
        const auto& t = usbkit::Trace::instance().lines();
        for (; seen < t.size(); ++seen) timed.push_back({t[seen], clock.nowMs()});
    }
    std::vector<Timed> timedLines(const std::string& prefix) const {
        std::vector<Timed> out;
        for (const Timed& t : timed)
            if (t.line.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }

    // Runs the sample loop and presses "Stop Sampling" at the first yield once `passes` samples
    // are counted (outside a transfer); onYield(count) runs at every such yield to the end.
    template <class W>
    void sample(W& w, int passes, std::function<void(int)> onYield = {}) {
        bool stopped = false;
        bool fresh = false;  // the loop has cleared the last run's count
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight()) return;
            const int c = panels::PanelState().SampleCount;
            if (c == 0) fresh = true;
            if (onYield) onYield(c);
            if (fresh && c >= passes && !stopped) {
                stopped = true;
                w.cmdEndSampling->click();
            }
        });
        w.cmdSample->click();
        forms::SetYieldHook(nullptr);
    }
    // Runs a collection and presses Stop once `samples` samples are counted; onYield(count) runs
    // at every yield outside a transfer, to the end or, without yieldsAfterStop, until the Stop.
    template <class W>
    void collect(W& w, int samples, std::function<void(int)> onYield = {}, bool yieldsAfterStop = true) {
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || (stopped && !yieldsAfterStop)) return;
            const int c = panels::PanelState().SampleCount;
            if (onYield) onYield(c);
            if (c >= samples && lnk::Shared().CollectRunning && !stopped) {
                stopped = true;
                w.cmdStopData->click();
            }
        });
        w.cmdCollectData->click();
        forms::SetYieldHook(nullptr);
    }

    forms::ScriptedDialogs dialogs;
    std::vector<Timed> timed;
    size_t seen = 0;
};

}  // namespace sensortest
