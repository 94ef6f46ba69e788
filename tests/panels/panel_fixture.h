// A TSR63118 on the simulated board and the sensor windows' fixture, with the offset table loaded
// hidden as the start window leaves it: the starting point of the multi-function window tests.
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
#include "sensor_trace_fixture.h"
#include "sim/scene.h"
#include "sim/tsr63118.h"
#include "windows/frmI2C_General.h"

namespace paneltest {

class PanelFixture : public sensortest::SensorTraceFixture {
protected:
    void SetUp() override {
        SensorTraceFixture::SetUp();
        lnk::Link().VendorIdSetting = 0x1234;
        chip = std::make_shared<sim::Tsr63118>(sim::Scene::fixed(light()));
        backend->board()->mount(0x44, chip);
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

    std::shared_ptr<sim::Tsr63118> chip;
};

}  // namespace paneltest
