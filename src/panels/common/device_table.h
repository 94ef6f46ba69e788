// A chip's device address list: each entry with the write address byte it selects (the read
// address is one above). The first row is the address a window's load uses.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace panels {

struct DeviceRow {
    QString entry;         // the list text, e.g. "TSR63118 ADR-44"
    uint8_t writeAddress;  // the 7-bit address times 2
};
using DeviceTable = std::vector<DeviceRow>;

}  // namespace panels
