// The start window's chips: the ten rows of the list, each with the window it opens and the
// chip model the simulated board carries for it. A chip window lands as one line here.
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "windows/chip_table.h"

namespace sim {
class Board;
}

namespace app {

// The rows in list order. board: the simulated board that choosing a chip mounts the chip's
// model on; null on a real board.
std::vector<win::ChipRow> ChipRows(std::shared_ptr<sim::Board> board);
// The mistakes of every chip's tables, one line each naming the chip (none when all is well).
// A debug build's InstallChipTable ends the program on them.
QStringList CheckChipTables();
void InstallChipTable(std::shared_ptr<sim::Board> board);

}  // namespace app
