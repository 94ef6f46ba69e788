/*
 * Registers a callback that looks up the console on each call and keeps no window reference.
 */
#include "app/console_log.h"

#include "link/log.h"
#include "windows/frmI2C_General.h"

namespace app {

void InstallConsoleLogSink() {
    lnk::SetLogSink([] {
        frmI2C_General& console = frmI2C_General::Default();
        return lnk::LogTarget{console.Txtlog, console.shpLogStatus};
    });
}

}  // namespace app
