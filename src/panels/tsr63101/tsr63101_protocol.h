// What the TSR63101/2 bytes mean, without a widget. The chip has no register map: one mode byte
// selects what it measures and starts a conversion, and a read returns the result with no
// register address (count low, count high, then the integration counter).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "panels/common/device_table.h"

namespace panels::t101 {

// ModeTable: indexes 0 to 10, the load fills 0 to 5.
inline constexpr int kModeTableSize = 11;
using ModeTableArray = std::array<uint8_t, kModeTableSize>;
ModeTableArray DefaultModeTable();

// Positions of Lst63101_Mode, which are ModeTable indexes.
inline constexpr int kPowerDown = 0;
inline constexpr int kReset = 1;
inline constexpr int kDiode1 = 2;
inline constexpr int kDiode2 = 3;
inline constexpr int kDifference = 4;
inline constexpr int kLoopBack = 5;
// The two positions the mode write treats as externally timed; the list has no items there.
inline bool ExternalTiming(int modeIndex) {
    return modeIndex == 6 || modeIndex == 7;
}

inline constexpr uint8_t kLoopBackByte = 0xA5;

// The six items of Lst63101_Mode, in table order.
const QStringList& ModeItems();
// "Diode 1", "Diode 2", "Difference".
const QStringList& DiodeItems();

// The LstMode2 row of a mode index (2 and 5: 0, 3 and 6: 1, 4 and 7: 2), -1 for the others.
int DiodeRow(int modeIndex);
// The internally timed position of a mode index (5 to 7 back to 2 to 4); others unchanged.
int InternalPosition(int modeIndex);

// The count byte of a result read: the light count alone, or with the integration counter.
uint8_t ReadCountFor(int modeIndex);
// The interval box after a mode write: a difference conversion takes twice as long.
QString IntervalTextFor(int modeIndex);

// LstDeviceSel: the TSR63101 at 44, a TSR63102 at any of 40 to 47, with write address bytes.
const panels::DeviceTable& Devices();

// Requests (count byte, address byte, rest).
std::vector<uint8_t> ModeWriteRequest(uint8_t writeAddr, uint8_t mode);       // 0, W, mode, 0
std::vector<uint8_t> TriggerRequest(uint8_t writeAddr, uint8_t mode);         // 0, W, mode
std::vector<uint8_t> ResultReadRequest(uint8_t readCount, uint8_t readAddr);  // count, R
// Reply lengths (status byte first): the single read takes one byte more than it decodes.
inline constexpr uint32_t kSingleReadReply = 6;
inline constexpr uint32_t kCollectReply = 5;

// A count or counter from its two bytes, low first.
inline int32_t Word(uint8_t low, uint8_t high) {
    return int32_t(high) * 256 + low;
}
// txtADHex: the high byte unpadded followed by the low byte in two digits (5, 0A: "50A").
QString CountHex(uint8_t low, uint8_t high);

// Time-axis labels until the interval is confirmed: sample numbers "0", "40" ... "400".
QString SampleAxisLabel(int k);
// The caption under the time axis.
QString AxisCaption();

}  // namespace panels::t101
