// What the light-and-proximity design's bytes mean, without a widget: the command register (0)
// and control register (1) as option fields, what an operation and a resolution choice set,
// the command bytes of the paired measurement and the decode of a reading.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "panels/common/register_field.h"

namespace panels::lp {

using panels::FieldOption;
using panels::RegisterField;

inline constexpr uint8_t kSyncCommand = 0x80;
inline constexpr uint8_t kDataRegister = 2;
inline constexpr uint8_t kPowerDown = 0x00;
// Register 0 at or above this holds an operation (bits 7:5 not all clear).
inline constexpr uint8_t kFirstOperation = 0x20;

// Register 0: operation bits 7:5 (the mask also clears bit 0, the scheme-1 mark; its elements
// are those of Operations()), external timing bit 4, time-base readout bit 3, proximity scheme
// bit 0; bits 2:1 are kept by all.
const RegisterField& OperationField();
const RegisterField& TimingField();
const RegisterField& MeasurementModeField();
const RegisterField& SchemeField();
// Register 1: IR driver current 7:6, modulation 5:4, resolution 3:2, light range 1:0.
const RegisterField& DriverCurrentField();
const RegisterField& ModulationField();
const RegisterField& ResolutionField();
const RegisterField& RangeField();

// What an operation choice (OptMeasure element) sets and shows; a new operation is a new row of
// Operations().
enum class Reading { Count, Lux, Proximity, ProxIr };
struct Operation {
    FieldOption element;  // index, caption, register 0 bits 7:5
    Reading reading;
    bool once;            // one-shot (false: continuous)
    bool adjusted;        // the Prox-IR reading adjusted for ambient light, with its frames
    QString loopCaption;  // Frame3
};
const std::vector<Operation>& Operations();
// nullptr for an element the design does not have.
const Operation* OperationOf(int index);

// What a resolution choice (OptITime element) sets.
struct Resolution {
    int16_t bits;
    int32_t fullScale;  // 2^bits - 1, the saturated count
    int16_t delayMs;    // conversion wait; the interval box gets two more
};
const Resolution& ResolutionOf(int index);

// The paired measurement's one-shot commands: register 0's bits 4:1 kept, the operation set.
uint8_t ProxOnceCommand(uint8_t reg0, int16_t scheme);
uint8_t IrOnceCommand(uint8_t reg0);

// A data reading: 16 bits at every resolution, signed (scheme 1) only for a proximity reading.
int32_t DecodeReading(uint8_t high, uint8_t low, bool proximity);

// The chart row of a scheme-1 proximity reading, before the clamp to 1..304: 0 at the middle
// row 152, +span/2 at 0 and -span/2 at 304. nullopt for a span of 0 or a row beyond 32 bits,
// so the chart keeps its last point.
std::optional<int32_t> SignedChartRow(double reading, int32_t span);

// The hex of a reading as the readings frame shows it: the high byte without leading zero, the
// low byte in two digits (0x0123 gives "123").
QString ReadingHexText(uint8_t high, uint8_t low);

}  // namespace panels::lp
