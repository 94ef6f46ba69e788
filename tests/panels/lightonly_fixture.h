// The TSR63103/4 window on the simulated board with a TSR63103 model at 0x44 (the trace and loop
// helpers are the sensor windows' common fixture).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/lightonly/frmTSR63103.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sensor_trace_fixture.h"
#include "sim/scene.h"
#include "sim/tsr63103.h"
#include "windows/frmI2C_General.h"

namespace lotest {

constexpr int kBlack = 0, kGreen = 2, kLightGreen = 10, kLightRed = 12;

class LightOnlyFixture : public sensortest::SensorTraceFixture {
protected:
    void SetUp() override {
        SensorTraceFixture::SetUp();
        mountChip();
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

    std::shared_ptr<sim::Tsr63103> chip;
};

}  // namespace lotest
