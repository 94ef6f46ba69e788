// The start window's chip list: one row per chip, filled by the program start, so the start
// window knows no sensor window. A new chip window is one row.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace win {

struct ChipRow {
    QString entry;  // the list text, e.g. "TSR63118"
    // Puts the chip's model on the simulated board; empty on a real board.
    std::function<void()> mount;
    // Windows the chip's window needs loaded hidden before it (the TSR63118's offset table).
    std::function<void()> preLoad;
    // Shows the chip's window without blocking.
    std::function<void()> open;
};

void SetChipTable(std::vector<ChipRow> rows);
const std::vector<ChipRow>& ChipTable();

}  // namespace win
