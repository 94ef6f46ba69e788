// Every chip's tables pass their check: each operation a layout lists has its row and its
// button, each device list has a first row at the chip's address. A debug build refuses to
// start otherwise; this test says so in every build.
#include <gtest/gtest.h>

#include "app/chip_table.h"

namespace {

TEST(ChipTables, EveryChipsTablesPassTheirCheck) {
    const QStringList problems = app::CheckChipTables();
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

}  // namespace
