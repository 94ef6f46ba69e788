/*
 * Builds the fixed tables behind the window's option arrays and converts between register bytes
 * and numbers. The option and operation tables are static locals handed out by reference, so they
 * are built on the first call and shared afterwards. The conversions share AdcBits, SignThreshold
 * and SignMask through PanelState(), so a signed result depends on which function set the masks
 * last. Signed thresholds need SetThresholdReadMasks() before DecodeThreshold() and
 * SetThresholdWriteMasks() before EncodeThreshold(). DecodeCount() sets the masks itself on its
 * signed branch and so replaces those of the threshold routines.
 */
#include "panels/multifunction/mf_protocol.h"

#include <algorithm>
#include <cmath>

#include "panels/common/panel_state.h"
#include "platform/forms/convert.h"

namespace panels::mf {

QStringList RegisterHeadings() {
    return {"Opr", "Con", "AD LSB", "ADMSB", "ILLSB", "ILMSB", "IHLSB", "IHMSB", "RSVD"};
}

QStringList RegisterLayoutTexts() {
    return {"80", "00", "00", "00", "00", "00", "FF", "FF", "00"};
}

// Rows are filled by position, so a new field in Operation must be added to every row in the same
// place. Elements 3 and 4 both carry 0x60: the register byte cannot tell them apart, and their
// reading kind does.
const std::vector<Operation>& Operations() {
    using R = Reading;
    static const std::vector<Operation> ops = {
        {{0, "Power Down", 0x00}, R::Count, true, false, {}, {}, -1, {}, {}, "No Measurement:Power Down"},
        {{1, "ALS Once", 0x20},
         R::Lux,
         true,
         true,
         "Lux Count",
         "Lux Reading",
         1,
         "Lux",
         "AD Cnt",
         "Read ALS Once "},
        {{2, "IR Once", 0x40},
         R::Count,
         true,
         true,
         "ADC Count",
         "ADC Reading",
         0,
         "IR Cnt",
         "IR Cnt",
         "Read IR Once"},
        {{3, "Prox. Once", 0x60},
         R::Proximity,
         true,
         true,
         "ADC Count",
         "ADC Reading",
         0,
         "Prox-IR Cnt",
         "Prox-IR Cnt",
         "Read Prox. Once"},
        {{4, "Prox-IR External Calculated", 0x60},
         R::ProxIr,
         true,
         true,
         "Prox-IR",
         "Prox-IR",
         -1,
         "Prox-IR",
         "Prox-IR",
         "Read Prox-IR Once"},
        {{5, "ALS Cont.", 0xA0},
         R::Lux,
         false,
         true,
         "Lux Count",
         "Lux Reading",
         1,
         "Lux",
         "AD Cnt",
         "ALS Continuous"},
        {{6, "IR Cont", 0xC0},
         R::Count,
         false,
         true,
         "ADC Count",
         "ADC Reading",
         0,
         "IR Cnt",
         "IR Cnt",
         "IR Continuous"},
        {{7, "Prox. Cont", 0xE0},
         R::Proximity,
         false,
         true,
         "ADC Count",
         "ADC Reading",
         0,
         "Prox-IR Cnt",
         "Prox-IR Cnt",
         "Prox Continuous"},
    };
    return ops;
}

const Operation* OperationOf(int index) {
    return RowOf(Operations(), index);
}

const RegisterField& OperationField() {
    // 0x1E keeps bits 4 to 1. For a register at 0x11, choosing "ALS Once" gives 0x11 And 0x1E =
    // 0x10, then Or 0x20 = 0x30.
    static const RegisterField f = FieldOfRows("OptMeasure", "Operation", 0, 0x1E, Operations());
    return f;
}

const RegisterField& TimingField() {
    static const RegisterField f{"OptExtTime",
                                 "Timing Internal - External Sync",
                                 0,
                                 0xEF,
                                 {{0, "Internal", 0x00}, {1, "External", 0x10}}};
    return f;
}

const RegisterField& MeasurementModeField() {
    static const RegisterField f{
        "OptMeasMode", "Measurement Select", 0, 0xF7, {{0, "ADC", 0x00}, {1, "Time Base", 0x08}}};
    return f;
}

const RegisterField& PersistenceField() {
    static const RegisterField f{"optINTP",
                                 "Interrupt Persistance",
                                 0,
                                 0xFC,
                                 {{0, "1", 0x00}, {1, "4", 0x01}, {2, "8", 0x02}, {3, "16", 0x03}}};
    return f;
}

const RegisterField& SchemeField() {
    static const RegisterField f{
        "OptIRMode", "Proximity Sensing", 1, 0x7F, {{0, "Scheme0", 0x00}, {1, "Scheme1", 0x80}}};
    return f;
}

const RegisterField& ModulationField() {
    // The elements are 0 and 3, so an element number is not a position in this list: element 3 is
    // the second entry.
    static const RegisterField f{
        "OptMFreq", "IR Modulation Frequency kHz", 1, 0xBF, {{0, "DC", 0x00}, {3, "327.7", 0x40}}};
    return f;
}

const RegisterField& DriverCurrentField() {
    // The bits run against the element numbers: element 0, the largest current, is 0x30 and
    // element 3 is 0x00.
    static const RegisterField f{
        "OptPSrc",
        "IRDR Pin Source Current",
        1,
        0xCF,
        {{0, "100mA", 0x30}, {1, "50mA", 0x20}, {2, "25mA", 0x10}, {3, "12.5mA", 0x00}}};
    return f;
}

const RegisterField& ResolutionField() {
    static const RegisterField f{"OptITime",
                                 "Integration Time",
                                 1,
                                 0xF3,
                                 {{0, "16", 0x00}, {1, "12", 0x04}, {2, "8 ", 0x08}, {3, "4", 0x0C}}};
    return f;
}

const RegisterField& RangeField() {
    static const RegisterField f{
        "OptGain",
        "Sensitivity - Range Select",
        1,
        0xFC,
        {{0, "1000", 0x00}, {1, "4000", 0x01}, {2, "16000", 0x02}, {3, "64000", 0x03}}};
    return f;
}

const Resolution& ResolutionOf(int index) {
    static const Resolution r[4] = {{65536, 16, 118, true, "16 Bits"},
                                    {4096, 12, 8, true, "12 Bits"},
                                    {256, 8, 0, false, {}},
                                    {16, 4, 0, false, {}}};
    // An index outside 0 to 3 gets the nearest row instead of reading past the array: -1 gives the
    // 16-bit row, 7 the 4-bit row.
    return r[std::clamp(index, 0, 3)];
}

namespace {
// The exclusive or of the decodes is taken on 16 bits.
int32_t xor16(int32_t v, int16_t mask) {
    // The cast stops a mask of -1 from being sign-extended to 32 bits, and the final And keeps the
    // result within 0 to 65535.
    return (v ^ static_cast<uint16_t>(mask)) & 0xFFFF;
}
}  // namespace

// In scheme 1 a negative value is rebuilt by dropping the sign bit, inverting the rest and adding
// 1. With 16 bits, FF FE gives 127 * 256 + 254 = 32766, inverted by 32767 to 1, so the result is
// -2.
int32_t DecodeCount(uint8_t high, uint8_t low, bool signedBranch) {
    PanelStateRec& P = PanelState();
    P.ReadingSign = 1;
    if (!signedBranch) return high * 256 + low;
    // Widths other than 16 and 12 match neither case and decode with the masks left by an earlier
    // call.
    if (P.AdcBits == 16) {
        P.SignMask = 32767;
        P.SignThreshold = 128;
    } else if (P.AdcBits == 12) {
        P.SignMask = 2047;
        P.SignThreshold = 8;
    }
    int32_t h = high;
    // The upper nibble of a 12-bit high byte is no part of the value: 0xFF must count as 15, or
    // the subtraction of 8 below would leave 247 instead of 7.
    if (P.SignThreshold == 8) h &= 15;
    if (P.ProxScheme == 1 && h >= P.SignThreshold) {
        P.ReadingSign = -1;
        return -(xor16((h - P.SignThreshold) * 256 + low, P.SignMask) + 1);
    }
    return h * 256 + low;
}

void SetThresholdReadMasks() {
    PanelStateRec& P = PanelState();
    if (P.AdcBits == 16) {
        P.SignThreshold = 128;
        P.SignMask = 32767;
    } else if (P.AdcBits == 12) {
        P.SignThreshold = 8;
        P.SignMask = 2047;
    }
}

void SetThresholdWriteMasks() {
    PanelStateRec& P = PanelState();
    if (P.AdcBits == 16) {
        P.SignThreshold = 128;
        P.SignMask = static_cast<int16_t>(-1);  // 65535 in a 16-bit signed variable
    } else if (P.AdcBits == 12) {
        P.SignThreshold = 8;
        P.SignMask = 4095;
    }
}

// With the 12-bit read masks FF 9C gives m = 15, then 7 * 256 + 156 = 1948, inverted by 2047 to
// 99, so the result is -100. The write mask 4095 would invert the wrong number of bits here.
int32_t DecodeThreshold(uint8_t high, uint8_t low) {
    const PanelStateRec& P = PanelState();
    if (P.ThresholdUnsigned) return high * 256 + low;
    const int32_t m = high & (P.SignThreshold == 8 ? 0x0F : 0xFF);
    if (m >= P.SignThreshold) return -xor16((m - P.SignThreshold) * 256 + low, P.SignMask) - 1;
    return high * 256 + low;
}

std::pair<int32_t, int32_t> ThresholdBounds() {
    const PanelStateRec& P = PanelState();
    // The width is taken from SignThreshold and not from AdcBits, so the masks must be set before
    // signed bounds are asked for.
    const bool twelve = P.SignThreshold == 8;
    int32_t lo, hi;
    if (P.ThresholdUnsigned) {
        // An unsigned threshold reads back as both bytes whatever the resolution.
        lo = 0;
        hi = 65535;
    } else {
        // A signed one from the sign bit up would read back negative.
        lo = twelve ? -2048 : -32768;
        hi = twelve ? 2047 : 32767;
    }
    // The narrower limit wins on each side: a setting of 0 to 4095 with signed 12-bit masks
    // becomes 0 to 2047.
    return {std::max(P.ThresholdMin, lo), std::min(P.ThresholdMax, hi)};
}

std::optional<int32_t> ThresholdValue(const QString& text) {
    return forms::CLng(forms::Val(text));
}

bool ThresholdInRange(const QString& text) {
    const std::optional<int32_t> v = ThresholdValue(text);
    if (!v) return false;
    const auto [lo, hi] = ThresholdBounds();
    return *v >= lo && *v <= hi;
}

// The low byte comes first in the result, the reverse of DecodeThreshold()'s arguments. A negative
// value needs the write masks: -100 becomes 4095 - 100 + 1 = 3996 with 12 bits, which is 0F 9C
// before the sign extension.
std::pair<uint8_t, uint8_t> EncodeThreshold(int32_t value) {
    const PanelStateRec& P = PanelState();
    if (value >= 0) return {static_cast<uint8_t>(value & 255), static_cast<uint8_t>((value / 256) & 0xFF)};
    const int32_t v = P.SignMask - (-value) + 1;
    // With the 16-bit write mask v is itself negative, so the division must round down: -100 /
    // 256.0 gives -1 and a high byte of FF, where integer division would give 0 and lose the sign.
    const int32_t high = static_cast<int32_t>(std::floor(v / 256.0));
    uint8_t h = static_cast<uint8_t>(high & 0xFF);
    if (P.SignThreshold == 8) h |= 0xF0;
    return {static_cast<uint8_t>(v & 255), h};
}

}  // namespace panels::mf
