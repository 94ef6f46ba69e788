// What the TSR63120's bytes and numbers mean, without a window: the command-register fields,
// the lux text of a count, the calculation frame at a resistor of 0, the loops' refusal and the
// count axis labels.
#include "panels/tsr63120/tsr63120_protocol.h"

#include <gtest/gtest.h>

namespace {

using namespace panels::t120;

TEST(Tsr63120Protocol, FieldsChangeOnlyTheirBits) {
    const struct {
        const panels::RegisterField& field;
        int index;
        uint8_t from, to;
    } cases[] = {
        {PowerField(), 1, 0x04, 0x84},    {PowerField(), 0, 0xFF, 0x7F},   {QuantityField(), 0, 0x84, 0xC4},
        {QuantityField(), 1, 0xFF, 0xBF}, {MeasureField(), 2, 0x84, 0xA4}, {MeasureField(), 1, 0xFF, 0xDF},
        {TimingField(), 5, 0x87, 0x97},   {TimingField(), 0, 0xFF, 0xE3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.field.apply(c.from, c.index), c.to) << c.field.control.toStdString();
    EXPECT_EQ(RangeField(500000).apply(0x84, 3), 0x87);
}

TEST(Tsr63120Protocol, LuxTextAndCalculations) {
    EXPECT_EQ(LuxText(2048, 0.244200244200244), "500.12");
    EXPECT_EQ(LuxText(0, 0.244200244200244), ".00");
    // A resistor of 0 stands for the reference one before any division.
    const Calculation c = Calculate(0, 4095, QStringLiteral("1000"));
    EXPECT_EQ(c.frequency, "655.000");
    EXPECT_EQ(c.integration, "6.252");
    EXPECT_EQ(c.luxFactor, "0.244200244200244");
    EXPECT_EQ(RangeCaption(0, 1), "4000");
    const Calculation timeBase = Calculate(250000, 0, QStringLiteral("2000"));
    EXPECT_FALSE(timeBase.luxPerCount);
    EXPECT_EQ(timeBase.clockCounts, "");
    EXPECT_EQ(timeBase.fullScale, "2000");
}

TEST(Tsr63120Protocol, RefusalAndCountLabels) {
    EXPECT_EQ(SampleRefusal(0x7F).value_or(QString()), "Device Reset Control bit is active");
    EXPECT_FALSE(SampleRefusal(0x80));
    EXPECT_EQ(CountLabels(4095)[1], "410");
    EXPECT_EQ(CountLabels(65535)[10], "65540");
    EXPECT_EQ(CountLabels(0)[10], "0");
}

}  // namespace
