// The conversions more than one family of sensor windows uses, on PanelState.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace forms {
class TextBox;
}

namespace panels {

// lux = RangeLux(RangeIndex) x (500000 / RextOhms) x (count / (FullScaleCount + 1)), rounded
// with halves to even.
int32_t LuxFromCount(double count);

// A data register pair as a proximity count: in scheme 1 a high byte from 128 up is the 16-bit
// two's complement value at every resolution; otherwise high x 256 + low. ReadingSign is the
// sign of the result.
int32_t DecodeSixteenBit(uint8_t high, uint8_t low);

// Whether a reading box's text, blanks around it aside, is a number (a box that says "NA" is
// not).
bool IsNumeric(const QString& text);
// A box's number rounded to a whole one; nullopt when it does not fit 32 bits.
std::optional<int32_t> LongInBox(const forms::TextBox& box);

}  // namespace panels
