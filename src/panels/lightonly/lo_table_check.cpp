// The light-only chip tables' check.
#include "panels/common/table_check.h"
#include "panels/lightonly/lightonly_window.h"

namespace panels::lo {

QStringList CheckChipTable(const LightOnlyChip& chip, uint8_t address7) {
    return CheckDevices(chip.devices, address7);
}

}  // namespace panels::lo
