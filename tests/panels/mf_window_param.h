// The multi-function windows built from one design (TSR63118 and TSR63111) as a test
// parameter: a suite written once runs against each, with the few differences in the table.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "panel_fixture.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/multifunction_window.h"

namespace paneltest {

struct MfWindowKind {
    std::string name;
    QString chip;  // "TSR63118"
    bool proxOffset;
    // The start window's steps for the chip's row (without clearing the trace).
    std::function<panels::mf::MultiFunctionWindow&()> show;
    sim::Tsr63118::Options model;
};

inline void PrintTo(const MfWindowKind& k, std::ostream* os) {
    *os << k.name;
}

inline MfWindowKind Tsr63118Kind() {
    return {"TSR63118", QStringLiteral("TSR63118"), true,
            []() -> panels::mf::MultiFunctionWindow& {
                frmProxOff::Default().Hide();
                frmTSR63118& w = frmTSR63118::Default();
                w.Show();
                return w;
            },
            sim::Tsr63118::Options::tsr63118()};
}

inline MfWindowKind Tsr63111Kind() {
    return {"TSR63111", QStringLiteral("TSR63111"), false,
            []() -> panels::mf::MultiFunctionWindow& {
                frmTSR63111& w = frmTSR63111::Default();
                w.Show();
                return w;
            },
            sim::Tsr63118::Options::tsr63111()};
}

// PanelFixture with the chip model and the window of the parameter.
class MfWindowFixture : public PanelFixture, public ::testing::WithParamInterface<MfWindowKind> {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        chip = std::make_shared<sim::Tsr63118>(sim::Scene::fixed(light()), GetParam().model);
        backend->board()->mount(0x44, chip);
    }

    panels::mf::MultiFunctionWindow& openKind(const QString& revision = QStringLiteral("B")) {
        lnk::Shared().ChipRevision = revision;
        frmI2C_General::Default().Hide();
        clearTrace();
        return GetParam().show();
    }
    const MfWindowKind& kind() const { return GetParam(); }
};

inline std::string MfKindName(const ::testing::TestParamInfo<MfWindowKind>& info) {
    return info.param.name;
}

}  // namespace paneltest

// Runs suite against both windows.
#define LUXBENCH_MF_WINDOWS(suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(BothWindows, suite,                                                          \
                             ::testing::Values(::paneltest::Tsr63118Kind(), ::paneltest::Tsr63111Kind()), \
                             ::paneltest::MfKindName)
