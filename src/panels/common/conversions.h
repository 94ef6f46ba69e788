// The conversions more than one family of sensor windows uses, on PanelState.
#pragma once

#include <QString>
#include <cstdint>

namespace panels {

// lux = RangeLux(RangeIndex) x (500000 / RextOhms) x (count / (FullScaleCount + 1)), rounded
// with halves to even.
int32_t LuxFromCount(double count);

// A data register pair as a proximity count: in scheme 1 a high byte from 128 up is the 16-bit
// two's complement value at every resolution; otherwise high x 256 + low. ReadingSign is the
// sign of the result.
int32_t DecodeSixteenBit(uint8_t high, uint8_t low);

}  // namespace panels
