/*
 * Turns a mode index into the bytes and texts the window needs, and builds the I2C requests that
 * carry them. The mode index is the common key: it selects the table byte, the diode row, the read
 * count and the interval text. The request builders keep no state and send nothing; the caller
 * passes addresses and transfers the result.
 */
#include "panels/tsr63101/tsr63101_protocol.h"

#include "link/exchange.h"
#include "link/hexutil.h"
#include "platform/forms/convert.h"

namespace panels::t101 {

ModeTableArray DefaultModeTable() {
    // The braces set all 11 entries to zero, so indexes 6 to 10 hold 00, the same byte as Diode 1.
    ModeTableArray t{};
    t[kPowerDown] = 0x8C;
    t[kReset] = 0x0C;
    t[kDiode1] = 0x00;
    t[kDiode2] = 0x04;
    t[kDifference] = 0x08;
    t[kLoopBack] = kLoopBackByte;
    return t;
}

const QStringList& ModeItems() {
    static const QStringList items{
        QStringLiteral("ADC Power Down  -8C"), QStringLiteral("ADC Reset       -0C"),
        QStringLiteral("Diode1 - 100mS  -00"), QStringLiteral("Diode2 - 100mS  -04"),
        QStringLiteral("D1-D2  - 200mS  -08"), QStringLiteral("Loop Bk Com Test-xx")};
    return items;
}

const QStringList& DiodeItems() {
    static const QStringList items{QStringLiteral("Diode 1"), QStringLiteral("Diode 2"),
                                   QStringLiteral("Difference")};
    return items;
}

int DiodeRow(int modeIndex) {
    switch (modeIndex) {
        case 2:
        case 5:
            return 0;
        case 3:
        case 6:
            return 1;
        case 4:
        case 7:
            return 2;
        default:
            return -1;
    }
}

int InternalPosition(int modeIndex) {
    return modeIndex >= 5 && modeIndex <= 7 ? modeIndex - 3 : modeIndex;
}

uint8_t ReadCountFor(int modeIndex) {
    return ExternalTiming(modeIndex) ? 4 : 2;
}

QString IntervalTextFor(int modeIndex) {
    // These allow more than the times in the mode list: 120 for 100 mS, 240 for 200 mS.
    return modeIndex == kDifference ? QStringLiteral("240") : QStringLiteral("120");
}

const panels::DeviceTable& Devices() {
    static const panels::DeviceTable devices = [] {
        panels::DeviceTable d{{QStringLiteral("TSR63101 ADR-44"), 0x88}};
        // Doubling shifts the 7-bit address left and leaves the read/write bit 0: 40 becomes 80
        // and 47 becomes 8E.
        for (int a = 0x40; a <= 0x47; ++a)
            d.push_back({QStringLiteral("TSR63102 ADR-") + QString::number(a, 16), uint8_t(a * 2)});
        return d;
    }();
    return devices;
}

std::vector<uint8_t> ModeWriteRequest(uint8_t writeAddr, uint8_t mode) {
    return lnk::I2cRequest(0, writeAddr, {mode, 0});
}

std::vector<uint8_t> TriggerRequest(uint8_t writeAddr, uint8_t mode) {
    return lnk::I2cRequest(0, writeAddr, {mode});
}

std::vector<uint8_t> ResultReadRequest(uint8_t readCount, uint8_t readAddr) {
    return lnk::I2cRequest(readCount, readAddr);
}

QString CountHex(uint8_t low, uint8_t high) {
    return lnk::HexU(high) + lnk::Hex2(low);
}

QString SampleAxisLabel(int k) {
    // The ### pattern shows no digit for zero, so k = 0 needs its own text; k = 3 gives "120".
    return k == 0 ? QStringLiteral("0") : forms::Format(40.0 * k, QStringLiteral("###"));
}

QString AxisCaption() {
    return QStringLiteral("              Total Display 400 Samples");
}

}  // namespace panels::t101
