/*
 * Keeps the rows in a function-local static, built on first use; setting a table replaces the
 * whole list.
 */
#include "windows/chip_table.h"

namespace win {

namespace {
std::vector<ChipRow>& table() {
    static std::vector<ChipRow> rows;
    return rows;
}
}  // namespace

void SetChipTable(std::vector<ChipRow> rows) {
    table() = std::move(rows);
}
const std::vector<ChipRow>& ChipTable() {
    return table();
}

}  // namespace win
