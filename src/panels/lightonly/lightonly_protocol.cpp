/*
 * Translates between the light-only window's choices and register bytes, and words its messages.
 * The functions keep no state and do no transfers: a caller passes the current register byte or
 * count and gets the new value back, so storing and sending it stay with the caller. The option
 * fields describe which bits a group of options owns, so that groups sharing a register can be
 * changed independently.
 */
#include "panels/lightonly/lightonly_protocol.h"

#include <cmath>

#include "platform/forms/convert.h"

namespace panels::lo {

std::vector<uint8_t> PinSampleRequest() {
    return {0, 0, 0, 0, 2};
}

// The mask 0xF3 is clear in bits 3:2 alone, the bits the three codes occupy; the codes are already
// shifted into place.
const RegisterField& MeasureField() {
    static const RegisterField f{"OptMeasure",
                                 "Measurement",
                                 0,
                                 0xF3,
                                 {{0, "D1-Only", 0x00}, {1, "D2-Only", 0x04}, {2, "D1-D2", 0x08}}};
    return f;
}

namespace {
RegisterField fourWay(const char* control, const char* frame, int reg, uint8_t shift,
                      const std::array<QString, 4>& captions) {
    // A shift of 2 gives the mask 0xF3 and the codes 0x00, 0x04, 0x08 and 0x0C. The cast is needed
    // because ~ works on an int and yields a negative number.
    RegisterField f{control, frame, reg, static_cast<uint8_t>(~(0x03 << shift)), {}};
    for (int i = 0; i < 4; ++i) f.options.push_back({i, captions[i], static_cast<uint8_t>(i << shift)});
    return f;
}
}  // namespace

// Returned by value, since the captions differ from chip to chip; the fields with fixed captions
// are shared statics.
RegisterField ResolutionField(const std::array<QString, 4>& captions) {
    return fourWay("OptITime", "AD Resolution", 0, 0, captions);
}

RegisterField RangeField(const std::array<QString, 4>& captions) {
    return fourWay("OptGain", "Range", 1, 2, captions);
}

// Shares R1 with the range field: this mask is 0xFC and that one 0xF3, so neither disturbs the
// other's bits.
const RegisterField& PersistenceField() {
    static const RegisterField f =
        fourWay("OpInt", "Interrupt Control", 1, 0, {"1 Trip", "4 Trip", "8 Trip", "16 Trip"});
    return f;
}

// Bit 7 is an enable, so box 0 works inverted. From 0x88, checking box 0 gives 0x08 and checking
// box 3 gives 0x48; unchecking box 3 gives 0x88 again. An unknown index changes nothing.
uint8_t CommandBoxApply(uint8_t r0, int index, bool checked) {
    switch (index) {
        case 0:
            return checked ? (r0 & ~kAdcEnable) : (r0 | kAdcEnable);
        case 1:
            return checked ? (r0 | kPowerDown) : (r0 & ~kPowerDown);
        case 2:
            return checked ? (r0 | kExternalTiming) : (r0 & ~kExternalTiming);
        case 3:
            return checked ? ((r0 | kPowerDown) & ~kAdcEnable) : ((r0 | kAdcEnable) & ~kPowerDown);
        default:
            return r0;
    }
}

// A count of 1000 over a counter of 16384 gives 2000. With 16-bit inputs the largest result, 65535
// / 1 x 32768 = 2147450880, still fits an int32_t.
int32_t Ratio(int32_t count, int32_t counter) {
    if (counter == 0) return count;
    return forms::CLng(double(count) / double(counter) * 32768.0).value_or(count);
}

// Integer division would round -100 up to 0, hence the floor in double; 700 gives 512.
int32_t FloorTo256(int32_t v) {
    return static_cast<int32_t>(std::floor(v / 256.0) * 256.0);
}

// Values from 1 to 255 are refused because their high byte, all that the register holds, would be
// 0. Multiples of 256 are not demanded: 300 passes, and FloorTo256 makes it 256.
bool LimitAccepted(Limit which, int32_t v, int32_t ceiling) {
    if (which == Limit::Low && v == 0) return true;
    return v >= 256 && v <= ceiling;
}

QString LimitMessage(Limit which, int32_t ceiling) {
    // The high limit's text is the program's own, spelling included.
    const QString c = QString::number(ceiling);
    if (which == Limit::High) return QStringLiteral("Hign Interrupt Limit must be  => 256 and < =") + c;
    return QStringLiteral("Low Interrupt Limit must be 0, => 256 and < =") + c;
}

// The reset bit is tested first, so 0x48, with both conditions present, reports the reset; 0xC0
// reports the power-down and 0x88 lets the loop start.
std::optional<QString> StartRefusal(uint8_t r0) {
    if ((r0 & kAdcEnable) == 0) return QStringLiteral("Device Reset Control bit is active");
    if (r0 & kPowerDown) return QStringLiteral("Device ADC Core Power Down Control bit is active");
    return std::nullopt;
}

QString ElapsedCaption(const QString& lastTimeLabel) {
    return QStringLiteral("400 Samples, Total Elapsed Time ") + lastTimeLabel + QStringLiteral(" Seconds");
}

}  // namespace panels::lo
