// What the light-only family's bytes mean, without a widget: the command and control registers
// (R0, R1) as option fields and check-box bits, the interrupt limits (R2, R3: the high byte of a
// 16-bit count), the data registers (R4-R7: count and integration counter, low byte first), the
// bare commands, the requests of the register reads and the data reads, and the pin sample on the
// adapter's GPIO pipes.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "panels/common/chart.h"
#include "panels/common/register_field.h"

namespace panels::lo {

using panels::FieldOption;
using panels::RegisterField;

// R0, the command register.
inline constexpr uint8_t kAdcEnable = 0x80;       // clear: the ADC is held in reset
inline constexpr uint8_t kPowerDown = 0x40;       // ADC core powered down
inline constexpr uint8_t kExternalTiming = 0x20;  // the end-of-conversion command times it
// R1, the control register: the chip's interrupt flag (read back only).
inline constexpr uint8_t kIntFlag = 0x20;

// Bare commands, sent as 0, the write address, the command.
inline constexpr uint8_t kEocCommand = 0x80;
inline constexpr uint8_t kClearIntCommand = 0x40;

// The register numbers a read starts at.
inline constexpr uint8_t kSetupRegister = 0;  // R0, R1
inline constexpr uint8_t kLimitRegister = 2;  // R2, R3
inline constexpr uint8_t kDataRegister = 4;   // R4-R7
// Replies: the status byte, then the registers read.
inline constexpr uint32_t kPairReply = 3;
inline constexpr uint32_t kDataReply = 5;
// The count byte of the register read-backs and of "Read Lux && ICycle".
inline constexpr uint8_t kPairCount = 2;
inline constexpr uint8_t kDataCount = 4;

// The pin sample: five bytes on GPIO pipe 1, 25 back from 129; byte 0 holds port B, whose
// bit 7 is the chip's interrupt output (low = asserted).
inline constexpr uint32_t kPinSampleOutPipe = 1;
inline constexpr uint32_t kPinSampleInPipe = 129;
inline constexpr uint32_t kPinSampleReply = 25;
std::vector<uint8_t> PinSampleRequest();
inline bool PinAsserted(uint8_t portB) {
    return portB < 0x80;
}

// The option fields. Captions of the resolution and range options are the chip's.
const RegisterField& MeasureField();  // R0 bits 3:2: "D1-Only", "D2-Only", "D1-D2"
RegisterField ResolutionField(const std::array<QString, 4>& captions);  // R0 bits 1:0
RegisterField RangeField(const std::array<QString, 4>& captions);       // R1 bits 3:2
const RegisterField& PersistenceField();                                // R1 bits 1:0

// The command-register check boxes: 0 "Reset ADC" (checked clears bit 7), 1 "Pwr Down" (checked
// sets bit 6), 2 "Ext Time" (bit 5), 3 "ADC && Device Power Down" (checked sets bit 6 and clears
// bit 7, unchecked the other way round).
uint8_t CommandBoxApply(uint8_t r0, int index, bool checked);

// The light count (R5 x 256 + R4) and the integration counter (R7 x 256 + R6).
inline int32_t Count(uint8_t low, uint8_t high) {
    return int32_t(high) * 256 + low;
}
inline int32_t Counter(uint8_t low, uint8_t high) {
    return int32_t(high) * 256 + low;
}
// The calculated reading of external timing: count / counter x 32768, halves to even; a counter
// of 0 leaves the count.
int32_t Ratio(int32_t count, int32_t counter);

// Interrupt limits: a register byte stands for byte x 256 counts.
inline int32_t LimitFromByte(uint8_t b) {
    return int32_t(b) * 256;
}
// The largest multiple of 256 not above v (-100 gives -256).
int32_t FloorTo256(int32_t v);
enum class Limit { High, Low };
// High: 256 to ceiling; low: 0, or 256 to ceiling.
bool LimitAccepted(Limit which, int32_t v, int32_t ceiling);
// The refusal's text, with the chip's ceiling.
QString LimitMessage(Limit which, int32_t ceiling);

// Why neither loop may start with this command register, or nullopt.
std::optional<QString> StartRefusal(uint8_t r0);

using panels::TimeLabel;
// The chart's caption under the time axis.
QString ElapsedCaption(const QString& lastTimeLabel);

}  // namespace panels::lo
