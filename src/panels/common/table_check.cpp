/*
 * Compares chip tables with a field, with another list or with the chip's address, and returns the
 * mismatches as text without changing anything. A check goes on after a finding, so one run can
 * report several problems, and an empty result means none was found.
 */
#include "panels/common/table_check.h"

#include <algorithm>

#include "link/hexutil.h"

namespace panels {

// Problems keep the order of listed, and an index listed twice is reported twice.
QStringList MissingElements(const RegisterField& field, const std::vector<int>& listed, const QString& what) {
    QStringList problems;
    for (int i : listed)
        if (!field.option(i))
            problems << QStringLiteral("%1 lists %2 %3, which the field does not have")
                            .arg(what, field.control)
                            .arg(i);
    return problems;
}

QStringList NotListed(const std::vector<int>& listed, const std::vector<int>& within, const QString& what,
                      const QString& withinName) {
    QStringList problems;
    for (int i : listed)
        if (std::find(within.begin(), within.end(), i) == within.end())
            problems << QStringLiteral("%1 lists %2, which %3 does not").arg(what).arg(i).arg(withinName);
    return problems;
}

// An empty table returns at once, because front() below needs a row. With address7 0x44 the first
// row must hold 0x88; 0x89 would give two problems, one for bit 0 and one for the address.
QStringList CheckDevices(const DeviceTable& devices, uint8_t address7) {
    QStringList problems;
    if (devices.empty()) return {QStringLiteral("the device list has no row")};
    for (const DeviceRow& d : devices)
        if (d.writeAddress & 1)
            problems << QStringLiteral("device \"%1\": %2 is a read address")
                            .arg(d.entry, lnk::HexU(d.writeAddress));
    if (devices.front().writeAddress != address7 * 2)
        problems << QStringLiteral("device \"%1\" (write address %2) is not at the chip's address %3")
                        .arg(devices.front().entry, lnk::HexU(devices.front().writeAddress),
                             lnk::HexU(address7));
    return problems;
}

}  // namespace panels
