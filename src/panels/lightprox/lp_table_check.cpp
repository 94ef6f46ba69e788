// The light-and-proximity layout tables' check: every operation a layout lists has its row.
#include "panels/common/table_check.h"
#include "panels/lightprox/lightprox_protocol.h"
#include "panels/lightprox/lightprox_window.h"

namespace panels::lp {

QStringList CheckLayoutTable(const LightProxLayout& layout, uint8_t address7) {
    // The operation field's elements are the rows of Operations().
    QStringList problems = MissingElements(OperationField(), layout.operations, QStringLiteral("operations"));
    const QString ops = QStringLiteral("operations");
    problems << NotListed(layout.hiddenOperations, layout.operations, QStringLiteral("hiddenOperations"),
                          ops);
    problems << NotListed(layout.reducedOperations, layout.operations, QStringLiteral("reducedOperations"),
                          ops);
    problems << NotListed(layout.tallOperations, layout.operations, QStringLiteral("tallOperations"), ops);
    problems << NotListed({layout.powerDownFallback}, layout.operations, QStringLiteral("powerDownFallback"),
                          ops);
    problems << CheckDevices(layout.devices, address7);
    return problems;
}

}  // namespace panels::lp
