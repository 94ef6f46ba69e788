// Program start: command line, adapter backend, trace, then the first window.
#pragma once

#include <QStringList>
#include <memory>

#include "app/options.h"

namespace sim {
class Board;
}

namespace app {

// Installs the adapter backend and the trace the options ask for. Returns false with a
// message when the trace file cannot be written. board receives the simulated board (null
// for a real one).
bool InstallAdapter(const Options& options, QString* error, std::shared_ptr<sim::Board>* board = nullptr);

// The program's windows and their wiring: the program info, the console's log sink, the chip
// table (mounting on board when it is not null) and the end of the program when the last
// window closes. Tests call it too.
void InstallWindows(std::shared_ptr<sim::Board> board);

// The whole program after QApplication exists; returns the exit code.
int Run(const QStringList& args);

}  // namespace app
