// The multi-function windows built from one design (TSR63118, TSR63111, TSR63121, TSR63123) as
// a test parameter: a suite written once runs against each, with their differences in the
// table.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "collect_fixture.h"
#include "panel_fixture.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/multifunction/multifunction_window.h"

namespace paneltest {

// What a suite expects of a window. The fields marked "table" are read from the chip's own
// table (FromTable); the others are what the suites expect the window to do.
struct MfWindowKind {
    std::string name;
    QString chip;             // "TSR63118"
    QString loadCaption{};    // table: the caption the load sets, before the revision
    bool proxOffset = false;  // table
    // The reference pair: all eight operations, the cover glass, "External" and "Auto".
    bool reference = false;
    // The end of a collection powers the chip down (table).
    bool powersDownAtEnd = false;
    // "Interrupt Batch" opens the interrupt development window.
    bool interruptWindow = false;
    // table: the address byte of the register 0/1, sync, one-shot and threshold writes.
    uint8_t a = 0;
    // table: where the model answers, the 7-bit address of the first device row.
    uint8_t address7 = 0x44;
    // table: the operation a loop selects when it starts with the chip powered down.
    int fallback = 0;
    // The start window's steps for the chip's row (without clearing the trace).
    std::function<panels::mf::MultiFunctionWindow&()> show;
    sim::Tsr63118::Options model;
};

// The kind with its table fields from the chip's table.
inline MfWindowKind FromTable(MfWindowKind k, const panels::mf::MultiFunctionChip& t) {
    k.loadCaption = t.loadCaption;
    k.proxOffset = t.proxOffset;
    k.powersDownAtEnd = t.powerDownAtEnd;
    const uint8_t write = t.devices.front().writeAddress;
    k.a = t.commandAddress == panels::Addr::Read ? uint8_t(write + 1) : write;
    k.address7 = uint8_t(write >> 1);
    k.fallback = t.powerDownFallback;
    return k;
}

inline void PrintTo(const MfWindowKind& k, std::ostream* os) {
    *os << k.name;
}

template <class W>
std::function<panels::mf::MultiFunctionWindow&()> ShowsWindow() {
    return []() -> panels::mf::MultiFunctionWindow& {
        W& w = W::Default();
        w.Show();
        return w;
    };
}

inline MfWindowKind Tsr63118Kind() {
    return FromTable({.name = "TSR63118",
                      .chip = QStringLiteral("TSR63118"),
                      .reference = true,
                      .interruptWindow = true,
                      .show = []() -> panels::mf::MultiFunctionWindow& {
                          frmProxOff::Default().Hide();
                          frmTSR63118& w = frmTSR63118::Default();
                          w.Show();
                          return w;
                      },
                      .model = sim::Tsr63118::Options::tsr63118()},
                     frmTSR63118::ChipTable());
}

inline MfWindowKind Tsr63111Kind() {
    return FromTable({.name = "TSR63111",
                      .chip = QStringLiteral("TSR63111"),
                      .reference = true,
                      .interruptWindow = false,
                      .show = ShowsWindow<frmTSR63111>(),
                      .model = sim::Tsr63118::Options::tsr63111()},
                     frmTSR63111::ChipTable());
}

inline MfWindowKind Tsr63121Kind() {
    return FromTable({.name = "TSR63121",
                      .chip = QStringLiteral("TSR63121"),
                      .reference = false,
                      .interruptWindow = true,
                      .show = ShowsWindow<frmTSR63121>(),
                      .model = sim::Tsr63118::Options::tsr63121()},
                     frmTSR63121::ChipTable());
}

inline MfWindowKind Tsr63123Kind() {
    return FromTable({.name = "TSR63123",
                      .chip = QStringLiteral("TSR63123"),
                      .reference = false,
                      .interruptWindow = false,
                      .show = ShowsWindow<frmTSR63123>(),
                      .model = sim::Tsr63118::Options::tsr63123()},
                     frmTSR63123::ChipTable());
}

// The family's windows, those for which keep holds when it is given.
inline std::vector<MfWindowKind> MfKinds(bool (*keep)(const MfWindowKind&) = nullptr) {
    std::vector<MfWindowKind> out;
    for (MfWindowKind& k :
         std::vector<MfWindowKind>{Tsr63118Kind(), Tsr63111Kind(), Tsr63121Kind(), Tsr63123Kind()})
        if (!keep || keep(k)) out.push_back(std::move(k));
    return out;
}
inline bool IsReferencePair(const MfWindowKind& k) {
    return k.reference;
}
inline bool IsSecondPair(const MfWindowKind& k) {
    return !k.reference;
}
inline bool HasProximity(const MfWindowKind& k) {
    return k.model.proximity;
}
inline bool IsSecondPairWithLight(const MfWindowKind& k) {
    return !k.reference && k.model.light;
}

// A window fixture (PanelFixture, CollectFixture) with the chip model and the window of the
// parameter.
template <class Base>
class MfKindFixture : public Base, public ::testing::WithParamInterface<MfWindowKind> {
protected:
    void SetUp() override {
        Base::SetUp();
        this->chip =
            std::make_shared<sim::Tsr63118>(sim::Scene::fixed(this->light()), this->GetParam().model);
        this->backend->board()->mount(this->GetParam().address7, this->chip);
    }

    panels::mf::MultiFunctionWindow& openKind(const QString& revision = QStringLiteral("B")) {
        lnk::Shared().ChipRevision = revision;
        frmI2C_General::Default().Hide();
        this->clearTrace();
        return this->GetParam().show();
    }
    // The window a case of an option table starts from: a case with its own start gets a fresh
    // window in the full view (every option reachable) brought there by `start`; one without
    // follows on from the case before.
    panels::mf::MultiFunctionWindow& caseWindow(
        panels::mf::MultiFunctionWindow*& open,
        const std::function<void(panels::mf::MultiFunctionWindow&)>& start) {
        if (start || !open) {
            if (open) this->startOver();
            open = &openKind();
            open->Label13_DblClick();
            this->chip->setReg(8, 0xAA);
            if (start) start(*open);
        }
        return *open;
    }
    const MfWindowKind& kind() const { return this->GetParam(); }
    bool is21() const { return kind().chip == QStringLiteral("TSR63121"); }
};

using MfWindowFixture = MfKindFixture<PanelFixture>;
using MfLoopFixture = MfKindFixture<CollectFixture>;

inline std::string MfKindName(const ::testing::TestParamInfo<MfWindowKind>& info) {
    return info.param.name;
}

}  // namespace paneltest

// Runs suite against every window of the family.
#define LUXBENCH_MF_WINDOWS(suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Windows, suite, ::testing::ValuesIn(::paneltest::MfKinds()), \
                             ::paneltest::MfKindName)
// Runs suite against the windows for which keep (a function of the kind) holds.
#define LUXBENCH_MF_WINDOWS_WHERE(suite, keep)                                                             \
    INSTANTIATE_TEST_SUITE_P(Windows, suite, ::testing::ValuesIn(::paneltest::MfKinds(::paneltest::keep)), \
                             ::paneltest::MfKindName)
