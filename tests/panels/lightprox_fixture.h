// The TSR63115 window on the simulated board with a TSR63115 model at 0x44 looking at a fixed
// scene, the console loaded hidden as the start window leaves it, scripted dialogs, and the
// trace read back as requests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/lightprox/frmTSR63115.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sim/scene.h"
#include "sim/tsr63115.h"
#include "support/sim_fixture.h"
#include "windows/frmI2C_General.h"

namespace lptest {

constexpr int kGreen = 2, kLightGreen = 10, kLightRed = 12;

class LightProxFixture : public testsupport::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        forms::ResetRuntime();
        panels::ResetSharedState();
        panels::ResetExitPending();
        forms::SetDialogs(&dialogs);
        chip = std::make_shared<sim::Tsr63115>(sim::Scene::fixed(light()));
        backend->board()->mount(0x44, chip);
    }
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        QCoreApplication::processEvents();
        forms::ResetRuntime();
        forms::SetDialogs(nullptr);
        SimFixture::TearDown();
    }

    // What the chip looks at: 500 of the 1000 lux of the first range, some infrared and a target.
    virtual sim::Light light() const { return {500, 100, 0.2, 30}; }

    // The start window's steps for the "TSR63115" row, with the trace cleared before the load.
    frmTSR63115& open() {
        frmI2C_General::Default().Hide();
        clearTrace();
        frmTSR63115& w = frmTSR63115::Default();
        w.Show();
        return w;
    }
    // The window after its load, the trace cleared.
    frmTSR63115& opened() {
        frmTSR63115& w = open();
        clearTrace();
        return w;
    }

    static std::vector<std::string> lines(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : trace())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    static std::vector<std::string> requests() { return lines("OUT 2 "); }
    // The register writes among the requests ("OUT 2 00 89 rr vv").
    static std::vector<std::string> writes() {
        std::vector<std::string> out;
        for (const std::string& l : requests())
            if (l.rfind("OUT 2 00 ", 0) == 0 && l.size() == 17) out.push_back(l);
        return out;
    }

    static void typeAndEnter(QLineEdit* box, const QString& text) {
        box->setText(text);
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(box, &e);
    }

    // Runs a collection and presses Stop once `samples` samples are counted; onYield(count)
    // runs at every yield outside a transfer until then.
    void collect(frmTSR63115& w, int samples, std::function<void(int)> onYield = {}) {
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || stopped) return;
            const int c = panels::PanelState().SampleCount;
            if (onYield) onYield(c);
            if (c >= samples && lnk::Shared().CollectRunning) {
                stopped = true;
                w.cmdStopData->click();
            }
        });
        w.cmdCollectData->click();
        forms::SetYieldHook(nullptr);
    }

    forms::ScriptedDialogs dialogs;
    std::shared_ptr<sim::Tsr63115> chip;
};

}  // namespace lptest
