// What the multi-function family's bytes mean, without a widget: its nine registers, the option
// arrays that own a bit field of the operation register (0) or the configuration register (1),
// the command bytes, the decode of a reading and the coding of the interrupt thresholds.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "panels/common/register_field.h"

namespace panels::mf {

using panels::FieldOption;
using panels::RegisterField;

// The sync command byte ("Send Sync" and the trigger of an external-timing conversion).
inline constexpr uint8_t kSyncCommand = 0x80;
// The first data register (count bits 7:0; bits 15:8 follow).
inline constexpr uint8_t kDataRegister = 2;

// Register panel captions "Opr", "Con", ... over R0 to R8.
QStringList RegisterHeadings();
QStringList RegisterLayoutTexts();

// Operation, register 0 bits 7:5 (the mask also clears bit 0, the scheme-1 mark); its elements
// are those of Operations().
const RegisterField& OperationField();
const RegisterField& TimingField();           // register 0 bit 4
const RegisterField& MeasurementModeField();  // register 0 bit 3
const RegisterField& PersistenceField();      // register 0 bits 1:0
const RegisterField& SchemeField();           // register 1 bit 7
const RegisterField& ModulationField();       // register 1 bit 6 (elements 0 and 3)
const RegisterField& DriverCurrentField();    // register 1 bits 5:4
const RegisterField& ResolutionField();       // register 1 bits 3:2
const RegisterField& RangeField();            // register 1 bits 1:0

// What a resolution choice sets.
struct Resolution {
    int32_t fullScale;
    int16_t bits;
    int16_t delayMs;
    bool setsThresholds;  // the threshold limits and their caption follow it
    QString limitsCaption;
};
const Resolution& ResolutionOf(int index);

// What an operation reads: a count (none at power down, or infrared), light, proximity, or the
// Prox-IR pair (proximity, then infrared, and their difference).
enum class Reading { Count, Lux, Proximity, ProxIr };

// An operation (OptMeasure element): its element of the operation field and what choosing it
// sets and shows. A new operation is a new row of Operations().
struct Operation {
    FieldOption element;  // index, caption, register 0 bits 7:5
    Reading reading;
    bool once;  // one-shot: each sample is a command and a wait (false: continuous)
    bool changesCaptions;
    QString graphCaption;    // OptGraph(0)
    QString readingCaption;  // Label16
    int rawShown;            // Label36 and txtADCRaw: 1 shown, 0 hidden, -1 unchanged
    QString unit, unit2;
    QString loopCaption;  // Frame3
};
const std::vector<Operation>& Operations();
// nullptr for an element the family does not have.
const Operation* OperationOf(int index);

// Decode and threshold coding, on PanelState.
// The data register pair (high byte, low byte) as a reading. With signedBranch (a proximity
// reading that may be signed; the caller's condition) the 16- and 12-bit settings set
// SignThreshold and SignMask, the 12-bit high byte is cut to its low nibble, and in scheme 1 a
// high byte from SignThreshold up is the two's complement negative value. Otherwise the count
// high x 256 + low. ReadingSign is the sign of the result.
int32_t DecodeCount(uint8_t high, uint8_t low, bool signedBranch);
// The second pair's Prox-IR proximity count is common's DecodeSixteenBit, which leaves
// SignThreshold and SignMask alone.

// Masks of the threshold routines, by AdcBits (16 and 12 only; other resolutions keep them):
// reading 128/32767 and 8/2047, writing 128/65535 and 8/4095.
void SetThresholdReadMasks();
void SetThresholdWriteMasks();

// A threshold register pair read back: unsigned, or the two's complement value of 16 bits (of
// the low 12 bits with the 12-bit masks) when ThresholdUnsigned is clear.
int32_t DecodeThreshold(uint8_t high, uint8_t low);

// The range a threshold box is checked against: ThresholdMin..ThresholdMax, narrowed to what the
// two threshold registers hold and read back with the same sign (0..65535 unsigned at every
// resolution; -32768..32767, or -2048..2047 with the 12-bit masks, signed), so that every
// accepted value is written as itself.
std::pair<int32_t, int32_t> ThresholdBounds();
// The box's number rounded (halves to even); nullopt when it does not fit 32 bits.
std::optional<int32_t> ThresholdValue(const QString& text);
bool ThresholdInRange(const QString& text);

// The low and high register byte of an accepted threshold: a non-negative value as itself, a
// negative one in two's complement (16 bits, sign-extended from 12 bits with the 12-bit masks).
std::pair<uint8_t, uint8_t> EncodeThreshold(int32_t value);

}  // namespace panels::mf
