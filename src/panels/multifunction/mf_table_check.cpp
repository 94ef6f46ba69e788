// The multi-function chip tables' check: every operation a layout lists has its row.
#include "panels/common/table_check.h"
#include "panels/multifunction/multifunction_window.h"

namespace panels::mf {

QStringList CheckChipTable(const MultiFunctionChip& chip, uint8_t address7) {
    // The operation field's elements are the rows of Operations(): an element it has is an
    // operation with its behaviour.
    QStringList problems = MissingElements(OperationField(), chip.operations, QStringLiteral("operations"));
    problems << NotListed(chip.developerOnlyOperations, chip.operations,
                          QStringLiteral("developerOnlyOperations"), QStringLiteral("operations"));
    problems << NotListed({chip.powerDownFallback}, chip.operations, QStringLiteral("powerDownFallback"),
                          QStringLiteral("operations"));
    problems << CheckDevices(chip.devices, address7);
    return problems;
}

}  // namespace panels::mf
