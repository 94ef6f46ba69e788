// Checks of a chip's tables, run over every chip at program start in a debug build and by the
// tests: an element a table lists that its field lacks, a device list without a row, or a
// window that would talk where its chip's model does not answer would otherwise show as a
// missing button or requests to an empty address. Each problem is one line of text.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "panels/common/device_table.h"
#include "panels/common/register_field.h"

namespace panels {

// The indexes of `listed` that `field` has no element for ("<what> lists OptMeasure 12, which
// the field does not have").
QStringList MissingElements(const RegisterField& field, const std::vector<int>& listed, const QString& what);
// The indexes of `listed` that are not in `within` ("<what> lists 5, which <withinName> does not").
QStringList NotListed(const std::vector<int>& listed, const std::vector<int>& within, const QString& what,
                      const QString& withinName);
// A device table needs a first row, each row a write address (bit 0 clear); the first row is
// where the chip's model answers (address7, the 7-bit address).
QStringList CheckDevices(const DeviceTable& devices, uint8_t address7);

}  // namespace panels
