// A chip at another address is a device row: a window built from a copy of an existing chip
// table whose device row says 0x23 loads, reads and writes at 0x46/0x47, where its model
// answers, and nothing goes to 0x88/0x89, where no chip is.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/multifunction/frmTSR63118.h"
#include "sensor_trace_fixture.h"
#include "sim/scene.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "support/window_input.h"

namespace {

// Runs three window families against a simulated chip at 7-bit address 0x23. Each Moved class
// copies an existing table and replaces its device row with 0x23 * 2 = 0x46, the write address;
// reads use 0x47. A Family entry pairs the simulated chip with its window and its Read All button,
// and the single test body mounts the chip, opens the window, presses the button and checks the
// recorded bus traffic. The trace must be cleared before the window opens, so that the load is
// checked too.
constexpr uint8_t kAddress7 = 0x23;

class MovedLightOnly : public panels::lo::LightOnlyWindow {
public:
    MovedLightOnly() : LightOnlyWindow(Table()) {}
    static MovedLightOnly& Default() { return forms::Default<MovedLightOnly>(); }
    static const panels::lo::LightOnlyChip& Table() {
        // Built once, on first use, and kept until the program ends, so the window can refer to
        // the table for its whole life. The edits go to a copy and leave the table of frmTSR63113
        // as it was.
        static const panels::lo::LightOnlyChip chip = [] {
            panels::lo::LightOnlyChip c = frmTSR63113::ChipTable();
            c.devices = {{QStringLiteral("TSR63113 ADR-23"), kAddress7 * 2}};
            // Clears the unload entry copied from the source table, which belongs to the original
            // window's setup.
            c.unloadOnExit = {};
            return c;
        }();
        return chip;
    }
};

class MovedMultiFunction : public panels::mf::MultiFunctionWindow {
public:
    MovedMultiFunction() : MultiFunctionWindow(Table()) {}
    static MovedMultiFunction& Default() { return forms::Default<MovedMultiFunction>(); }
    static const panels::mf::MultiFunctionChip& Table() {
        static const panels::mf::MultiFunctionChip chip = [] {
            panels::mf::MultiFunctionChip c = frmTSR63118::ChipTable();
            // Assigning the list replaces every copied row, so the only address on offer is 0x46.
            c.devices = {{QStringLiteral("TSR63118 ADR-23"), kAddress7 * 2}};
            return c;
        }();
        return chip;
    }
};

class MovedLightProx : public panels::lp::LightProxWindow {
public:
    MovedLightProx() : LightProxWindow(Table()) {}
    static MovedLightProx& Default() { return forms::Default<MovedLightProx>(); }
    static const panels::lp::LightProxLayout& Table() {
        static const panels::lp::LightProxLayout layout = [] {
            panels::lp::LightProxLayout l = frmTSR63115::LayoutTable();
            l.devices = {{QStringLiteral("TSR63115 ADR-23"), kAddress7 * 2}};
            return l;
        }();
        return layout;
    }
};

// A click through the window lands only on what its scroll area shows (the test screen is
// smaller than the window).
void clickInWindow(QWidget* w) {
    // Every enclosing scroll area is asked to show the widget, not just the nearest one.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w);
    // Pending events run first, so the click is aimed at the position after scrolling.
    testsupport::Settle();
    testsupport::WindowClick(w);
}

// The address byte of a request line ("OUT 2 <count> <address> ...").
std::string addressOf(const std::string& request) {
    // "OUT 2 " takes six characters, the two-digit count two and a space one, so the address
    // starts at index 9: "OUT 2 02 46" gives "46". A line shorter than nine characters would make
    // substr throw.
    return request.substr(9, 2);
}

// The members are callables, so neither a simulated chip nor a window exists until a test asks for
// it. The readAll function casts to the window type that open returns, so the two must come from
// the same family.
struct Family {
    const char* name;
    std::function<std::shared_ptr<sim::I2cDevice>()> model;
    std::function<panels::SensorWindow&()> open;  // the window, built and loaded
    std::function<QWidget*(panels::SensorWindow&)> readAll;
};

// GoogleTest finds this overload by argument type and prints the family name in place of the raw
// bytes of the struct.
void PrintTo(const Family& f, std::ostream* os) {
    *os << f.name;
}

class ChipAddress : public sensortest::SensorTraceFixture, public ::testing::WithParamInterface<Family> {};

TEST_P(ChipAddress, TheLoadAndEveryOperationTalkToTheTablesAddress) {
    // With every other device unmounted, only a request to 0x23 can find a chip.
    backend->board()->unmountAll();
    backend->board()->mount(kAddress7, GetParam().model());
    frmI2C_General::Default().Hide();
    clearTrace();
    panels::SensorWindow& w = GetParam().open();
    w.Show();
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x46);
    EXPECT_EQ(lnk::Shared().I2cReadAddr, 0x47);
    EXPECT_EQ(w.txtI2CAddr->text(), QStringLiteral("23"));
    EXPECT_EQ(w.txtI2cXmitAdr->text(), QStringLiteral("46"));

    QWidget* readAll = GetParam().readAll(w);
    if (!readAll->isVisible()) w.Label13_DblClick();  // the full view
    ASSERT_TRUE(readAll->isVisible());
    clickInWindow(readAll);
    testsupport::Settle();
    const std::vector<std::string> io = i2c();
    ASSERT_FALSE(io.empty());
    // Set once a request goes to 0x47; without it, a run made only of writes would pass.
    bool read = false;
    for (size_t i = 0; i < io.size(); ++i) {
        // Other lines, such as the replies, are skipped; each reply is examined together with its
        // request below.
        if (io[i].rfind("OUT 2 ", 0) != 0) continue;
        const std::string a = addressOf(io[i]);
        EXPECT_TRUE(a == "46" || a == "47") << io[i];
        read = read || a == "47";
        // The model answers: a read delivers bytes, a write is acknowledged.
        ASSERT_LT(i + 1, io.size());
        // rfind with start 0 returns 0 only when the line begins with the text, so this fails on a
        // reply that starts with "IN 130 00". The assertion above guarantees that a line follows.
        EXPECT_NE(io[i + 1].rfind("IN 130 00", 0), 0u) << io[i] << " -> " << io[i + 1];
    }
    EXPECT_TRUE(read) << "Read All read the registers";

    // A pick in the address list keeps the row's address.
    clickInWindow(w.LstDeviceSel);
    // The shared link state and the text box are compared separately, since either could change
    // without the other.
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x46);
    EXPECT_EQ(w.txtI2cXmitAdr->text(), QStringLiteral("46"));
}

INSTANTIATE_TEST_SUITE_P(
    Families, ChipAddress,
    ::testing::Values(
        Family{
            "LightOnly",
            [] {
                // The TSR63113 is simulated by the Tsr63103 class with its tsr63113 options.
                return std::make_shared<sim::Tsr63103>(sim::Scene::fixed({500, 0, 0, 0}),
                                                       sim::Tsr63103::Options::tsr63113());
            },
            []() -> panels::SensorWindow& { return MovedLightOnly::Default(); },
            [](panels::SensorWindow& w) -> QWidget* { return static_cast<MovedLightOnly&>(w).cmdRead_All; }},
        Family{"MultiFunction", [] { return std::make_shared<sim::Tsr63118>(sim::Scene::fixed({})); },
               []() -> panels::SensorWindow& { return MovedMultiFunction::Default(); },
               [](panels::SensorWindow& w) -> QWidget* {
                   return static_cast<MovedMultiFunction&>(w).cmdRead_All;
               }},
        Family{
            "LightProx", [] { return std::make_shared<sim::Tsr63115>(sim::Scene::fixed({})); },
            []() -> panels::SensorWindow& { return MovedLightProx::Default(); },
            [](panels::SensorWindow& w) -> QWidget* { return static_cast<MovedLightProx&>(w).cmdRead_All; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
