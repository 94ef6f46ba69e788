/*
 * Turns the option choices of the TSR63120 window into bits of its one command register and works
 * out the texts shown beside them. Each field pairs option numbers with their bits and carries a
 * mask that is the complement of the field's own bits. Range captions depend on the external
 * resistor, so RangeField builds them on every call through RangeCaption, while the other tables
 * are built once and shared. Calculate receives the selected range as caption text, so that
 * caption must have been made for the same resistor.
 */
#include "panels/tsr63120/tsr63120_protocol.h"

#include "platform/forms/convert.h"

namespace panels::t120 {

const DeviceTable& Devices() {
    static const DeviceTable devices{{QStringLiteral("TSR63120 ADR-44"), 0x88},
                                     {QStringLiteral("TSR63120 ADR-45"), 0x8A}};
    return devices;
}

const RegisterField& PowerField() {
    static const RegisterField f{
        QStringLiteral("OptPwr"),
        QString(),
        0,
        0x7F,
        {{0, QStringLiteral("Power Down"), 0}, {1, QStringLiteral("Enable ADC-Core"), kCoreEnable}}};
    return f;
}

const RegisterField& QuantityField() {
    static const RegisterField f{
        QStringLiteral("OptMeasQty"),
        QString(),
        0,
        0xBF,
        {{0, QStringLiteral("Continuous"), kContinuous}, {1, QStringLiteral("One Shot"), 0}}};
    return f;
}

// Option numbers start at 1 here, while the other fields start at 0: index 1 leaves bit 5 clear
// and index 2 sets it.
const RegisterField& MeasureField() {
    static const RegisterField f{
        QStringLiteral("OptMeasure"),
        QString(),
        0,
        0xDF,
        {{1, QStringLiteral("Visible Light"), 0}, {2, QStringLiteral("IR Sensing"), kInfrared}}};
    return f;
}

const RegisterField& TimingField() {
    static const RegisterField f{QStringLiteral("OptITime"),
                                 QStringLiteral("Integration Time"),
                                 0,
                                 static_cast<uint8_t>(~kTimingMask),
                                 {{0, QStringLiteral("16"), 0x00},
                                  {1, QStringLiteral("12"), 0x04},
                                  {2, QStringLiteral("8"), 0x08},
                                  {3, QStringLiteral("4"), 0x0C},
                                  {4, QStringLiteral("ADC Value"), 0x10},
                                  {5, QStringLiteral("Time Base"), 0x14}}};
    return f;
}

RegisterField RangeField(double rextOhms) {
    RegisterField f{QStringLiteral("OptGain"),
                    QStringLiteral("Range - LUX Sensitivity Select"),
                    0,
                    static_cast<uint8_t>(~kRangeMask),
                    {}};
    // The range number is also its register code, so range 3 gives 0x03 and stays inside
    // kRangeMask.
    for (int i = 0; i < 4; ++i) f.options.push_back({i, RangeCaption(rextOhms, i), static_cast<uint8_t>(i)});
    return f;
}

const TimingChoice& Timing(int index) {
    static const std::array<TimingChoice, 6> table{{
        {65535, QStringLiteral("65535"), QStringLiteral("100"), true, false},
        {4095, QStringLiteral("4095"), QStringLiteral("7"), true, false},
        {255, QStringLiteral("255"), QStringLiteral("2"), true, false},
        {15, QStringLiteral("15"), QStringLiteral("2"), true, false},
        {65535, QStringLiteral("TB"), std::nullopt, false, false},
        {0, QStringLiteral("TB"), std::nullopt, false, true},
    }};
    // An index outside 0 to 5 falls back to entry 1, the 4095 count, so the lookup never leaves
    // the table.
    return table[static_cast<size_t>(index < 0 || index > 5 ? 1 : index)];
}

double EffectiveRext(double rextOhms) {
    return rextOhms == 0 ? kReferenceOhms : rextOhms;
}

QString RangeCaption(double rextOhms, int index) {
    // The range grows as the resistor shrinks: 250000 ohms and index 1 give 500000 / 250000 * 4000
    // = 8000 lux. The mask keeps the index within the four ranges.
    return forms::Format(kReferenceOhms / EffectiveRext(rextOhms) * kRangeLux[static_cast<size_t>(index & 3)],
                         QStringLiteral("######"));
}

Calculation Calculate(double rextOhms, int32_t fullScaleCount, const QString& rangeCaption) {
    Calculation c;
    // At 500000 ohms this is 655 kHz, so a period lasts about 0.001527 ms and 65535 counts take
    // about 100.05 ms.
    const double kHz = kReferenceOhms / EffectiveRext(rextOhms) * 655;
    const double periodMs = 1 / kHz;
    c.clockCounts = forms::Format(double(fullScaleCount), QStringLiteral("####"));
    c.frequency = forms::Format(kHz, QStringLiteral("###.000"));
    c.period = forms::Format(periodMs, QStringLiteral("#.000000"));
    c.integration = forms::Format(fullScaleCount * periodMs, QStringLiteral("###.000"));
    // A caption that cannot be converted counts as 0 lux, which yields a factor of 0, not an empty
    // one.
    const double fullScaleLux = forms::CLng(forms::Val(rangeCaption)).value_or(0);
    c.fullScale = forms::Format(fullScaleLux, QStringLiteral("######"));
    if (fullScaleCount != 0) {
        // The factor is what its text says: 15 significant digits.
        c.luxFactor = QString::number(fullScaleLux / fullScaleCount, 'g', 15);
        // For 1000 lux over 65535 counts, text and number are both 0.0152590218966964.
        c.luxPerCount = c.luxFactor.toDouble();
    }
    return c;
}

QString LuxText(int32_t count, double luxPerCount) {
    return forms::Format(count * luxPerCount, QStringLiteral("#######.00"));
}

std::optional<QString> SampleRefusal(uint8_t r0) {
    // The enable bit is the highest one, so a plain comparison tests it: 0x7F is refused and 0x80
    // passes.
    if (r0 < kCoreEnable) return QStringLiteral("Device Reset Control bit is active");
    return std::nullopt;
}

std::array<QString, 11> CountLabels(double scaleBoxValue) {
    std::array<QString, 11> labels;
    // A scale of 999 gives a step of 100 and labels from 0 to 1000; a failed conversion gives a
    // step of 0 and eleven zeros.
    const int64_t step = forms::CLng((scaleBoxValue + 1) / 10).value_or(0);
    labels[0] = QStringLiteral("0");
    for (int k = 1; k < 11; ++k) labels[static_cast<size_t>(k)] = QString::number(k * step);
    return labels;
}

}  // namespace panels::t120
