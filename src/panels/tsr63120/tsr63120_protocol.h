// What the TSR63120's bytes mean, without a widget: the one command register (R0) as option
// fields, the resolution and timing choices with their full-scale counts, the ranges scaled by
// the external resistor, the integration-time and lux-factor texts, the result (R1 low, R2
// high), the requests of the register and data reads, and the loops' refusal.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "panels/common/device_table.h"
#include "panels/common/register_field.h"

namespace panels::t120 {

using panels::FieldOption;
using panels::RegisterField;

// R0, the command register.
inline constexpr uint8_t kCoreEnable = 0x80;  // clear: the ADC core is off and keeps its result
inline constexpr uint8_t kContinuous = 0x40;  // clear: one conversion per write with the core on
inline constexpr uint8_t kInfrared = 0x20;    // clear: visible light
inline constexpr uint8_t kTimingMask = 0x1C;
inline constexpr uint8_t kRangeMask = 0x03;

// The sync command: sent alone, it ends the external integration begun by the previous one.
inline constexpr uint8_t kSyncCommand = 0x80;

// Registers a request starts at, and the reply lengths (status byte first).
inline constexpr uint8_t kCommandRegister = 0;
inline constexpr uint8_t kResultRegister = 1;
inline constexpr uint8_t kLimitRegister = 2;  // only the first read-back's status is used
inline constexpr uint32_t kPairReply = 3;
inline constexpr uint32_t kDataReply = 5;
inline constexpr uint8_t kPairCount = 2;      // count byte of the register and data reads
inline constexpr uint8_t kCommandCount = 1;   // "Read Command Register": one byte
inline constexpr uint8_t kExternalCount = 4;  // the data reads of external timing
// The status byte of a read that delivered both data bytes.
inline constexpr uint8_t kBothBytesRead = 2;

// LstDeviceSel: the chip at 44 or at 45, with write address bytes.
const panels::DeviceTable& Devices();

// The load's register image R0..R3.
inline constexpr std::array<uint8_t, 4> kDefaults{0x00, 0x00, 0xFF, 0x00};
// The ranges at the reference resistor, in lux.
inline constexpr std::array<int32_t, 4> kRangeLux{1000, 4000, 16000, 64000};
inline constexpr double kReferenceOhms = 500000;
// The resistor choices of the "REXT" options.
inline constexpr std::array<double, 3> kRextOhms{500000, 250000, 100000};

const RegisterField& PowerField();     // bit 7: (0) "Power Down", (1) "Enable ADC-Core"
const RegisterField& QuantityField();  // bit 6: (0) "Continuous", (1) "One Shot"
const RegisterField& MeasureField();   // bit 5: (1) "Visible Light", (2) "IR Sensing"
const RegisterField& TimingField();    // bits 4:2: "16", "12", "8", "4", "ADC Value", "Time Base"
// Bits 1:0, captioned with the full-scale lux of each range at that resistor.
RegisterField RangeField(double rextOhms);

// A resolution or timing choice of OptITime.
struct TimingChoice {
    int32_t fullScaleCount;           // 2^n - 1; 65535 for the external ADC count, 0 for the time base
    QString countText;                // txt2N
    std::optional<QString> interval;  // txtInterval, where the choice sets it
    bool internal;                    // the chip times its own conversions
    bool timeBase;                    // the result is the timer count
};
const TimingChoice& Timing(int index);

// A resistor of 0 stands for the reference one.
double EffectiveRext(double rextOhms);
// The full-scale lux of range `index` at the resistor, as the range option's caption.
QString RangeCaption(double rextOhms, int index);

// The frame "Integration Time Calculations " and the lux factor, for a resistor, a full-scale
// count and the selected range's caption.
struct Calculation {
    QString clockCounts;  // txtClockCounts2: "" for a count of 0
    QString frequency;    // txtFOSC_Freq, kHz
    QString period;       // txtFoscPeriod, ms
    QString integration;  // txtCalcITIme, ms
    QString fullScale;    // txtFSR
    // Lux per count and its text; none for a count of 0 (the previous factor stays).
    std::optional<double> luxPerCount;
    QString luxFactor;  // txtLFactor
};
Calculation Calculate(double rextOhms, int32_t fullScaleCount, const QString& rangeCaption);

// The result, low byte first.
inline int32_t Result(uint8_t low, uint8_t high) {
    return int32_t(high) * 256 + low;
}
// lux of a count, as "#######.00".
QString LuxText(int32_t count, double luxPerCount);

// Why the sampling loop may not start with this command register, or nullopt.
std::optional<QString> SampleRefusal(uint8_t r0);

// The right-hand axis labels from the count scale box's number: k x CLng((v + 1) / 10).
std::array<QString, 11> CountLabels(double scaleBoxValue);

}  // namespace panels::t120
