// The reading decode, the lux conversion and the interrupt-threshold coding of the sensor
// windows, on PanelState.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace panels {

// The data register pair (high byte, low byte) as a reading. With signedBranch (a proximity
// reading that may be signed; the caller's condition) the 16- and 12-bit settings set
// SignThreshold and SignMask, the 12-bit high byte is cut to its low nibble, and in scheme 1 a
// high byte from SignThreshold up is the two's complement negative value. Otherwise the count
// high x 256 + low. ReadingSign is the sign of the result.
int32_t DecodeCount(uint8_t high, uint8_t low, bool signedBranch);

// lux = RangeLux(RangeIndex) x (500000 / RextOhms) x (count / (FullScaleCount + 1)), rounded
// with halves to even.
int32_t LuxFromCount(double count);

// Masks of the threshold routines, by AdcBits (16 and 12 only; other resolutions keep them):
// reading 128/32767 and 8/2047, writing 128/65535 and 8/4095.
void SetThresholdReadMasks();
void SetThresholdWriteMasks();

// A threshold register pair read back: unsigned, or the two's complement value of 16 bits (of
// the low 12 bits with the 12-bit masks) when ThresholdUnsigned is clear.
int32_t DecodeThreshold(uint8_t high, uint8_t low);

// The range a threshold box is checked against: ThresholdMin..ThresholdMax, narrowed to what the
// threshold registers hold exactly with the masks in force (0..65535 or 0..4095 unsigned,
// -32768..32767 or -2048..2047 signed), so that every accepted value is written as itself.
std::pair<int32_t, int32_t> ThresholdBounds();
// The box's number rounded (halves to even); nullopt when it does not fit 32 bits.
std::optional<int32_t> ThresholdValue(const QString& text);
bool ThresholdInRange(const QString& text);

// The low and high register byte of an accepted threshold: a non-negative value as itself, a
// negative one in two's complement (16 bits, sign-extended from 12 bits with the 12-bit masks).
std::pair<uint8_t, uint8_t> EncodeThreshold(int32_t value);

}  // namespace panels
