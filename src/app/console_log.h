// The program log lives on the console: the sink hands the log routines the console's log box
// and status shape, loading the console (hidden) on first use.
#pragma once

namespace app {

void InstallConsoleLogSink();

}  // namespace app
