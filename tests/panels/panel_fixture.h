// A TSR63118 on the simulated board, the console and the offset table loaded hidden as the start
// window leaves them, and scripted dialogs: the starting point of the sensor-window tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63118.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/form.h"
#include "sim/scene.h"
#include "sim/tsr63118.h"
#include "support/sim_fixture.h"
#include "windows/frmI2C_General.h"

namespace paneltest {

class PanelFixture : public testsupport::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        forms::ResetRuntime();
        panels::ResetSharedState();
        lnk::Link().VendorIdSetting = 0x1234;
        forms::SetDialogs(&dialogs);
        chip = std::make_shared<sim::Tsr63118>(sim::Scene::fixed(light()));
        backend->board()->mount(0x44, chip);
    }
    void TearDown() override {
        // Checks queued by the windows (the start window's end-of-choice test) run now, while
        // this test's windows still stand, and not inside the next test.
        QCoreApplication::processEvents();
        forms::ResetRuntime();
        forms::SetDialogs(nullptr);
        SimFixture::TearDown();
    }

    // The scene the chip looks at; a test may override it.
    virtual sim::Light light() const { return {}; }

    // The start window's steps for the "TSR63118" row, with the trace cleared before the window.
    frmTSR63118& open(const QString& revision = QStringLiteral("B")) {
        lnk::Shared().ChipRevision = revision;
        frmI2C_General::Default().Hide();
        frmProxOff::Default().Hide();
        clearTrace();
        frmTSR63118& w = frmTSR63118::Default();
        w.Show();
        return w;
    }

    // The I2C requests and replies of the trace (pipes 2 and 130), in order.
    static std::vector<std::string> i2c() {
        std::vector<std::string> out;
        for (const std::string& l : trace())
            if (l.rfind("OUT 2 ", 0) == 0 || l.rfind("IN 130", 0) == 0) out.push_back(l);
        return out;
    }
    // The requests alone (pipe 2).
    static std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (const std::string& l : trace())
            if (l.rfind("OUT 2 ", 0) == 0) out.push_back(l);
        return out;
    }
    static int opens() {
        int n = 0;
        for (const std::string& l : trace()) n += l == "ATTACH";
        return n;
    }

    forms::ScriptedDialogs dialogs;
    std::shared_ptr<sim::Tsr63118> chip;
};

}  // namespace paneltest
