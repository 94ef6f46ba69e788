/*
 * Holds the register tables and small calculations behind the window. Operations() is the one list
 * of measurements: OperationField() takes its options from it and OperationOf looks rows up in it.
 * The tables are function-local statics, built at first use and then unchanged. The rest is
 * arithmetic on the arguments, except DecodeReading, which also sets the sign in the shared panel
 * state.
 */
#include "panels/lightprox/lightprox_protocol.h"

#include <algorithm>
#include <cmath>

#include "link/hexutil.h"
#include "panels/common/conversions.h"
#include "panels/common/panel_state.h"
#include "platform/forms/convert.h"

namespace panels::lp {

const std::vector<Operation>& Operations() {
    using R = Reading;
    // Rows 3, 4, 8 and 9 carry the same bits, 0x60, so register 0 alone cannot tell them apart;
    // the row's index does.
    static const std::vector<Operation> ops = {
        {{0, "Power Down", 0x00}, R::Count, true, false, "No Measurement:Power Down"},
        {{1, "ALS Once", 0x20}, R::Lux, true, false, "Read ALS Once "},
        {{2, "IR Once", 0x40}, R::Count, true, false, "Read IR Once"},
        {{3, "Prox. Once", 0x60}, R::Proximity, true, false, "Read Prox. Once"},
        {{4, "(Prox-IR) Calculated", 0x60}, R::ProxIr, true, false, "Read Prox-IR Once"},
        {{5, "ALS Cont.", 0xA0}, R::Lux, false, false, "ALS Continuous"},
        {{6, "IR Cont", 0xC0}, R::Count, false, false, "IR Continuous"},
        {{7, "Prox. Cont", 0xE0}, R::Proximity, false, false, "Prox Continuous"},
        {{8, "(Prox - IR)Cont", 0x60}, R::ProxIr, false, false, "Prox-IR Continuous"},
        {{9, "(Prox-IR) ADJ", 0x60}, R::ProxIr, false, true, "Prox-IR ADJ Continuous"},
    };
    return ops;
}

const Operation* OperationOf(int index) {
    return RowOf(Operations(), index);
}

const RegisterField& OperationField() {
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

const RegisterField& SchemeField() {
    static const RegisterField f{
        "OptIRMode", "Proximity Sensing", 0, 0xFE, {{0, "Scheme0", 0x00}, {1, "Scheme1", 0x01}}};
    return f;
}

const RegisterField& DriverCurrentField() {
    static const RegisterField f{
        "OptPSrc",
        "IRDR Pin Source Current",
        1,
        0x3F,
        {{0, "100mA", 0x00}, {1, "50mA", 0x40}, {2, "25mA", 0x80}, {3, "12.5mA", 0xC0}}};
    return f;
}

const RegisterField& ModulationField() {
    static const RegisterField f{
        "OptMFreq",
        "Modulation Frequency kHz",
        1,
        0xCF,
        {{0, "DC", 0x00}, {1, "1311", 0x10}, {2, "655.3", 0x20}, {3, "327.7", 0x30}}};
    return f;
}

const RegisterField& ResolutionField() {
    // The mask keeps what the options leave alone: with 0x5A in the register, choosing "12" gives
    // (0x5A & 0xF3) | 0x04 = 0x56.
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
    static const Resolution res[4] = {{16, 65535, 118}, {12, 4095, 8}, {8, 255, 2}, {4, 15, 2}};
    // An index outside the table takes the nearest row: -1 gives 16 bits, 7 gives 4 bits.
    return res[std::clamp(index, 0, 3)];
}

uint8_t ProxOnceCommand(uint8_t reg0, int16_t scheme) {
    // From 0xB5, 0x14 is kept, so scheme 1 gives 0x75 and any other value 0x74.
    return static_cast<uint8_t>((reg0 & 0x1E) | 0x60 | (scheme == 1 ? 0x01 : 0x00));
}

uint8_t IrOnceCommand(uint8_t reg0) {
    return static_cast<uint8_t>((reg0 & 0x1E) | 0x40);
}

int32_t DecodeReading(uint8_t high, uint8_t low, bool proximity) {
    if (proximity) return DecodeSixteenBit(high, low);
    // The sign is shared state: without this line the one left by an earlier proximity reading
    // would stay in force.
    PanelState().ReadingSign = 1;
    return high * 256 + low;
}

std::optional<int32_t> SignedChartRow(double reading, int32_t span) {
    // Tested first, because the next line divides by the span. With a span of 1000, a reading of
    // 250 gives y = 76 and row 76, and -250 gives row 228.
    if (span == 0) return std::nullopt;
    const double y = reading * (304.0 / span);
    return forms::CLng(reading >= 0 ? 152 - y : std::abs(y) + 152);
}

QString ReadingHexText(uint8_t high, uint8_t low) {
    return lnk::HexU(high) + lnk::Hex2(low);
}

}  // namespace panels::lp
