// The chip tables' check finds each mistake a new chip's table can make, one line naming it;
// the tables themselves are checked in tests/app (every chip).
#include "panels/common/table_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frmTSR63121.h"

namespace {

// Runs the table check of each chip family on a copy of a real chip's table with one deliberate
// change, and compares the complete list of problem lines. Three helpers, one per family, take the
// copy, apply the case's edit and call the check with the chip's 7-bit address. A case therefore
// names its mistake either as an edit or as a different address. An unedited table must give an
// empty list, which shows that the lines in the other cases come from the change alone.
struct Case {
    const char* name;
    std::function<QStringList()> check;
    QStringList problems;
};

// The edit works on a local copy, so one case's mistake cannot reach the next. Passing another
// address7 leaves the table as it is and moves the chip: 0x44 shifted left is the write address
// 0x88, which does not fit 0x23.
QStringList mf(const std::function<void(panels::mf::MultiFunctionChip&)>& edit, uint8_t address7 = 0x44) {
    panels::mf::MultiFunctionChip c = frmTSR63121::ChipTable();
    edit(c);
    return panels::mf::CheckChipTable(c, address7);
}

// The address stays fixed because the cases for this family change just the layout.
QStringList lp(const std::function<void(panels::lp::LightProxLayout&)>& edit) {
    panels::lp::LightProxLayout l = frmTSR63122::LayoutTable();
    edit(l);
    return panels::lp::CheckLayoutTable(l, 0x44);
}

// Both cases pass an empty edit and differ in the address alone.
QStringList lo(const std::function<void(panels::lo::LightOnlyChip&)>& edit, uint8_t address7 = 0x44) {
    panels::lo::LightOnlyChip c = frmTSR63103::ChipTable();
    edit(c);
    return panels::lo::CheckChipTable(c, address7);
}

TEST(TableCheck, EachMistakeIsOneLineNamingIt) {
    using MfChip = panels::mf::MultiFunctionChip;
    using LpLayout = panels::lp::LightProxLayout;
    using LoChip = panels::lo::LightOnlyChip;
    const Case cases[] = {
        {"multi-function as it is", [] { return mf([](MfChip&) {}); }, {}},
        {"an operation without its row",
         [] { return mf([](MfChip& c) { c.operations.push_back(99); }); },
         {"operations lists OptMeasure 99, which the field does not have"}},
        {"a developer-view operation the layout lacks",
         [] { return mf([](MfChip& c) {
                  // One of the two values is valid: 3 is among the operations and gives no line,
                  // so the check has to test each value and not the list as a whole.
                  c.developerOnlyOperations = {3, 5};
              }); },
         {"developerOnlyOperations lists 5, which operations does not"}},
        {"a power-down fallback the layout lacks",
         [] { return mf([](MfChip& c) { c.powerDownFallback = 1; }); },
         {"powerDownFallback lists 1, which operations does not"}},
        {"no device row",
         [] { return mf([](MfChip& c) { c.devices.clear(); }); },
         {"the device list has no row"}},
        {"a device row at another address than the chip's",
         [] { return mf([](MfChip&) {}, 0x23); },
         {"device \"TSR63121 ADR-44\" (write address 88) is not at the chip's address 23"}},
        {"a read address as the device's",
         [] { return mf([](MfChip& c) {
                  // The low bit of an I2C address byte marks a read, so 0x89 is the read form of
                  // 0x44. It gives two lines, since the address comparison is made with the whole
                  // byte 0x88 and 0x89 differs from it.
                  c.devices = {{"TSR63121 ADR-44", 0x89}};
              }); },
         {"device \"TSR63121 ADR-44\": 89 is a read address",
          "device \"TSR63121 ADR-44\" (write address 89) is not at the chip's address 44"}},
        {"light-and-proximity as it is", [] { return lp([](LpLayout&) {}); }, {}},
        {"a layout operation without its row",
         [] { return lp([](LpLayout& l) { l.operations.push_back(10); }); },
         {"operations lists OptMeasure 10, which the field does not have"}},
        {"hidden, reduced and tall operations the layout lacks",
         [] {
             // Three lists are wrong at once and each gives its own line, in the order hidden,
             // reduced, tall. The 4 is a valid operation and is not reported.
             return lp([](LpLayout& l) {
                 l.hiddenOperations = {1};
                 l.reducedOperations = {5};
                 l.tallOperations = {4, 1};
             });
         },
         {"hiddenOperations lists 1, which operations does not",
          "reducedOperations lists 5, which operations does not",
          "tallOperations lists 1, which operations does not"}},
        {"no power-down fallback",
         [] { return lp([](LpLayout& l) { l.powerDownFallback = -1; }); },
         {"powerDownFallback lists -1, which operations does not"}},
        {"light-only as it is", [] { return lo([](LoChip&) {}); }, {}},
        {"a light-only chip at another address",
         [] { return lo([](LoChip&) {}, 0x23); },
         {"device \"TSR63103 ADR-44\" (write address 88) is not at the chip's address 23"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole lists, so an extra line, a changed order or different wording fails too.
        EXPECT_EQ(c.check(), c.problems);
    }
}

}  // namespace
