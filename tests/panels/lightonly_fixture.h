// The TSR63103/4 window on the simulated board with a TSR63103 model at 0x44, the console loaded
// hidden as the start window leaves it, scripted dialogs, and the trace read back as requests,
// pin exchanges and link opens, with the fake clock's time of each.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/measurement_file.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sim/scene.h"
#include "sim/tsr63103.h"
#include "support/sim_fixture.h"
#include "windows/frmI2C_General.h"

namespace lotest {

constexpr int kBlack = 0, kGreen = 2, kLightGreen = 10, kLightRed = 12;

class LightOnlyFixture : public testsupport::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        forms::ResetRuntime();
        panels::ResetSharedState();
        panels::ResetExitPending();
        forms::SetDialogs(&dialogs);
        mountChip();
    }
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        QCoreApplication::processEvents();
        forms::ResetRuntime();
        forms::SetDialogs(nullptr);
        SimFixture::TearDown();
    }

    // The scene the chip looks at: 500 of the 1000 lux of the first range, so a 16-bit count
    // of about 32767.
    virtual sim::Light light() const { return {500, 0, 0, 0}; }
    void mountChip(sim::Tsr63103::Options options = sim::Tsr63103::Options::tsr63103()) {
        chip = std::make_shared<sim::Tsr63103>(sim::Scene::fixed(light()), options);
        backend->board()->mount(0x44, chip);
    }

    // The start window's steps for the "TSR63103/4" row, with the trace cleared before the load.
    frmTSR63103& open() {
        frmI2C_General::Default().Hide();
        clearTrace();
        lnk::ClearLogForTests();
        frmTSR63103& w = frmTSR63103::Default();
        w.Show();
        return w;
    }

    // The start window's steps for the "TSR63113" row: its model mounted at 0x44, the trace and
    // the log cleared before the load, so they hold the load's writes.
    frmTSR63113& open113() {
        mountChip(sim::Tsr63103::Options::tsr63113());
        frmI2C_General::Default().Hide();
        clearTrace();
        lnk::ClearLogForTests();
        frmTSR63113& w = frmTSR63113::Default();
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

    // The I2C requests with the link's opens and closes among them, noted at every yield (a
    // console connect and disconnect each end with one): run `act`, then read linkLog.
    void watchLink(const std::function<void()>& act) {
        linkLog.clear();
        seen = trace().size();
        linkWasOpen = lnk::Link().UsbOpened;
        forms::SetYieldHook([this] { noteLink(); });
        act();
        forms::SetYieldHook(nullptr);
        noteLink();
    }
    void noteLink() {
        const auto& t = usbkit::Trace::instance().lines();
        for (; seen < t.size(); ++seen)
            if (t[seen].rfind("OUT 2 ", 0) == 0) linkLog.push_back(t[seen]);
        const bool open = lnk::Link().UsbOpened;
        if (open != linkWasOpen) linkLog.push_back(open ? "open" : "close");
        linkWasOpen = open;
    }

    // Runs the sample loop and presses "Stop Sampling" at the first yield once `passes` samples
    // are counted (outside a transfer); onYield(count) runs at every such yield to the end.
    void sample(panels::lo::LightOnlyWindow& w, int passes, std::function<void(int)> onYield = {}) {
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
    // Runs a collection and presses Stop once `samples` samples are counted.
    void collect(panels::lo::LightOnlyWindow& w, int samples, std::function<void(int)> onYield = {}) {
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight()) return;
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
    std::shared_ptr<sim::Tsr63103> chip;
    std::vector<Timed> timed;
    size_t seen = 0;
    std::vector<std::string> linkLog;
    bool linkWasOpen = false;
};

// The measurement file's tests: a fixed time stamp and a folder of their own.
class LightOnlyFileFixture : public LightOnlyFixture {
protected:
    void SetUp() override {
        LightOnlyFixture::SetUp();
        panels::SetMeasurementClock([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        panels::SetMeasurementClock(nullptr);
        LightOnlyFixture::TearDown();
    }
    QTemporaryDir dir;
};

// The light-only windows a parameterised suite runs on, each opened as the start window opens it.
struct LightOnlyKind {
    const char* name;
    bool tsr63113;
};
inline const LightOnlyKind kLightOnlyKinds[] = {{"Tsr63103", false}, {"Tsr63113", true}};

class LightOnlyWindows : public LightOnlyFixture, public ::testing::WithParamInterface<LightOnlyKind> {
protected:
    panels::lo::LightOnlyWindow& open() {
        if (GetParam().tsr63113) return open113();
        return LightOnlyFixture::open();
    }
};

// Runs the suite on every light-only window.
#define LUXBENCH_LIGHTONLY_WINDOWS(suite)                                                      \
    INSTANTIATE_TEST_SUITE_P(LightOnly, suite, ::testing::ValuesIn(::lotest::kLightOnlyKinds), \
                             [](const auto& info) { return std::string(info.param.name); })

}  // namespace lotest
