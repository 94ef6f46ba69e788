// Program start: command line, adapter backend, trace, then the first window.
#pragma once

#include <QStringList>

#include "app/options.h"

namespace app {

// Installs the adapter backend and the trace the options ask for. Returns false with a
// message when the trace file cannot be written.
bool InstallAdapter(const Options& options, QString* error);

// The whole program after QApplication exists; returns the exit code.
int Run(const QStringList& args);

}  // namespace app
