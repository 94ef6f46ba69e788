// The light-and-proximity windows on the sensor windows' fixture with their chip model at 0x44
// looking at a fixed scene, and the register writes read back from the trace. LightProxFixture
// is the TSR63115 window; LayoutFixture takes the layout as a test parameter, so a suite written
// once runs against each window.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sensor_trace_fixture.h"
#include "sim/scene.h"
#include "sim/tsr63115.h"
#include "windows/frmI2C_General.h"

namespace lptest {

constexpr int kGreen = 2, kLightGreen = 10, kLightRed = 12;

// One layout of the design and what its suites expect of it.
struct LightProxKind {
    std::string name;
    QString caption;
    QString deviceEntry;
    // The start window's row.
    QString row;
    // The operation elements the reduced view shows, top to bottom.
    std::vector<int> compactOperations;
    // The operation a loop falls back on from power down, its register 0 in hex, and its count
    // and reading on the kind's scene.
    int fallback;
    std::string fallbackByte;
    int32_t fallbackCount;
    int32_t fallbackReading;
    // What the chip looks at unless a suite says otherwise.
    sim::Light light;
    std::function<panels::lp::LightProxWindow&()> show;
    sim::Tsr63115::Options model;
};

inline void PrintTo(const LightProxKind& k, std::ostream* os) {
    *os << k.name;
}

inline LightProxKind Tsr63115Kind() {
    // 500 of the 1000 lux of the first range ("ALS Cont." reads lux, count 2048 at 12 bits), some
    // infrared and a target.
    return {"TSR63115",
            QStringLiteral("TSR63115  Multi-Function  Sensor Evaluation Software"),
            QStringLiteral("TSR63115 ADR-44"),
            QStringLiteral("TSR63115"),
            {0, 1, 2, 4, 5, 6},
            5,
            "A0",
            2048,
            500,
            {500, 100, 0.2, 30},
            []() -> panels::lp::LightProxWindow& { return frmTSR63115::Default(); },
            sim::Tsr63115::Options::tsr63115()};
}

inline LightProxKind Tsr63122Kind() {
    // "IR Cont" reads the count: infrared of 500 counts at 12 bits and 1000 lux (a quarter count
    // more, so the dropped fraction keeps 500), the same reading as the TSR63115's lux.
    return {"TSR63122",
            QStringLiteral("TSR63122  Multi-Function  Sensor Evaluation Software"),
            QStringLiteral("TSR63122 ADR-44"),
            QStringLiteral("TSR63122"),
            {0, 6, 4, 2},
            6,
            "C0",
            500,
            500,
            {500, 500.25 * 1000 / 4096, 0.2, 30},
            []() -> panels::lp::LightProxWindow& { return frmTSR63122::Default(); },
            sim::Tsr63115::Options::tsr63122()};
}

inline std::vector<LightProxKind> LightProxKinds() {
    return {Tsr63115Kind(), Tsr63122Kind()};
}

inline std::string LightProxKindName(const ::testing::TestParamInfo<LightProxKind>& info) {
    return info.param.name;
}

class LightProxBase : public sensortest::SensorTraceFixture {
protected:
    void SetUp() override {
        SensorTraceFixture::SetUp();
        chip = std::make_shared<sim::Tsr63115>(sim::Scene::fixed(light()), kind().model);
        backend->board()->mount(0x44, chip);
    }

    virtual const LightProxKind& kind() const = 0;
    // What the chip looks at.
    virtual sim::Light light() const { return kind().light; }

    // The start window's steps for the window's row, with the trace cleared before the load.
    panels::lp::LightProxWindow& openKind() {
        frmI2C_General::Default().Hide();
        clearTrace();
        panels::lp::LightProxWindow& w = kind().show();
        w.Show();
        return w;
    }

    // The register writes among the requests ("OUT 2 00 89 rr vv").
    static std::vector<std::string> writes() {
        std::vector<std::string> out;
        for (const std::string& l : requests())
            if (l.rfind("OUT 2 00 ", 0) == 0 && l.size() == 17) out.push_back(l);
        return out;
    }
    // The write of register 0 with the kind's fallback operation.
    std::string fallbackWrite() const { return "OUT 2 00 89 00 " + kind().fallbackByte; }

    // Runs a collection and presses Stop once `samples` samples are counted; onYield(count)
    // runs at every yield outside a transfer until then.
    void collect(panels::lp::LightProxWindow& w, int samples, std::function<void(int)> onYield = {}) {
        SensorTraceFixture::collect(w, samples, std::move(onYield), false);
    }

    std::shared_ptr<sim::Tsr63115> chip;
};

// The TSR63115 window.
class LightProxFixture : public LightProxBase {
protected:
    const LightProxKind& kind() const override {
        static const LightProxKind k = Tsr63115Kind();
        return k;
    }

    frmTSR63115& open() { return static_cast<frmTSR63115&>(openKind()); }
    // The window after its load, the trace cleared.
    frmTSR63115& opened() {
        frmTSR63115& w = open();
        clearTrace();
        return w;
    }
};

// The window of the parameter's layout.
class LayoutFixture : public LightProxBase, public ::testing::WithParamInterface<LightProxKind> {
protected:
    const LightProxKind& kind() const override { return GetParam(); }

    panels::lp::LightProxWindow& open() { return openKind(); }
    // The window after its load, the trace cleared.
    panels::lp::LightProxWindow& opened() {
        panels::lp::LightProxWindow& w = open();
        clearTrace();
        return w;
    }
};

}  // namespace lptest

// Runs suite against both layouts of the design.
#define LUXBENCH_LP_LAYOUTS(suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Layouts, suite, ::testing::ValuesIn(::lptest::LightProxKinds()), \
                             ::lptest::LightProxKindName)
