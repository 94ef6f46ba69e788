// The light-only family's bytes without a window: option fields and check-box bits on the
// command and control registers, limits as high bytes, the data decode, the loops' refusals and
// the chart's time labels.
#include "panels/lightonly/lightonly_protocol.h"

#include <gtest/gtest.h>

namespace {

using namespace panels::lo;

// The position in the array is the option index, so index 1 stands for "12" and index 3 for "4".
// The field built from it writes that index into its bits.
const std::array<QString, 4> kResolutions{"16", "12", "8", "4"};
const std::array<QString, 4> kRanges{"1k", "4k", "16k", "64k"};

// Each case starts from a byte with neighbouring bits set, so a field that wrote the whole
// register would fail. Measure and range occupy bits 2 and 3, resolution and persistence bits 0
// and 1.
TEST(LightOnlyProtocol, OptionFieldsChangeOnlyTheirBits) {
    const RegisterField resolution = ResolutionField(kResolutions);
    const RegisterField range = RangeField(kRanges);
    const struct {
        const RegisterField* field;
        uint8_t from;
        int index;
        uint8_t want;
    } cases[] = {
        {&MeasureField(), 0x80, 1, 0x84},
        {&MeasureField(), 0x80, 2, 0x88},
        {&MeasureField(), 0x8B, 0, 0x83},
        {&resolution, 0x88, 1, 0x89},
        {&resolution, 0x8B, 0, 0x88},
        {&range, 0x00, 3, 0x0C},
        {&range, 0x2F, 1, 0x27},
        {&PersistenceField(), 0x0C, 1, 0x0D},
        {&PersistenceField(), 0x23, 2, 0x22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->control.toStdString() + " " + std::to_string(c.index));
        // For the range case 0x2F with index 1, clearing bits 2 and 3 gives 0x23, and 1 shifted
        // left by 2 makes it 0x27. Bit 5 and the two low bits survive.
        EXPECT_EQ(c.field->apply(c.from, c.index), c.want);
    }
    // Measure and resolution share register 0, range and persistence share register 1. That is why
    // each must leave the other's bits alone.
    EXPECT_EQ(MeasureField().reg, 0);
    EXPECT_EQ(resolution.reg, 0);
    EXPECT_EQ(range.reg, 1);
    EXPECT_EQ(PersistenceField().reg, 1);
    EXPECT_EQ(resolution.option(3)->caption, "4");
    EXPECT_EQ(range.option(2)->caption, "16k");
    EXPECT_EQ(PersistenceField().option(3)->caption, "16 Trip");
}

// Box 0 works inverted: checking it clears bit 7. Boxes 1 and 2 set bits 6 and 5. Box 3 moves two
// bits together: checked gives bit 7 clear and bit 6 set, unchecked the reverse, so 0xC1 becomes
// 0x81.
TEST(LightOnlyProtocol, CommandBoxes) {
    const struct {
        int index;
        bool checked;
        uint8_t from, want;
    } cases[] = {
        {0, true, 0x88, 0x08}, {0, false, 0x08, 0x88}, {1, true, 0x80, 0xC0}, {1, false, 0xC4, 0x84},
        {2, true, 0x80, 0xA0}, {2, false, 0xA3, 0x83}, {3, true, 0x80, 0x40}, {3, false, 0x40, 0x80},
        {3, true, 0x0C, 0x4C}, {3, false, 0xC1, 0x81},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << (c.checked ? " checked" : " unchecked"));
        EXPECT_EQ(CommandBoxApply(c.from, c.index, c.checked), c.want);
    }
}

// A high limit needs at least 256 after flooring, while a low limit may be 0. The ceiling differs
// by chip, hence the rows with 32512.
TEST(LightOnlyProtocol, LimitsAreHighBytesWithinTheChipsCeiling) {
    const struct {
        Limit which;
        int32_t typed;
        int32_t ceiling;
        int32_t floored;
        bool accepted;
    } cases[] = {
        {Limit::High, 65280, 65280, 65280, true},  {Limit::High, 300, 65280, 256, true},
        {Limit::High, 100, 65280, 0, false},       {Limit::High, 70000, 65280, 69888, false},
        {Limit::High, 65300, 65280, 65280, true},  {Limit::High, 256, 65280, 256, true},
        {Limit::Low, 0, 65280, 0, true},           {Limit::Low, 100, 65280, 0, true},
        {Limit::Low, -256, 65280, -256, false},    {Limit::Low, -100, 65280, -256, false},
        {Limit::Low, 255, 65280, 0, true},         {Limit::High, 32512, 32512, 32512, true},
        {Limit::High, 32768, 32512, 32768, false}, {Limit::Low, 32767, 32512, 32512, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.which == Limit::High ? "high " : "low ") << c.typed);
        // Flooring comes before the test, so 65300 is accepted as 65280. It goes towards minus
        // infinity: -100 becomes -256 and is refused, where truncation would have given an
        // acceptable 0.
        const int32_t v = FloorTo256(c.typed);
        EXPECT_EQ(v, c.floored);
        EXPECT_EQ(LimitAccepted(c.which, v, c.ceiling), c.accepted);
    }
    EXPECT_EQ(LimitFromByte(0xFF), 65280);
    EXPECT_EQ(LimitFromByte(0x80), 32768);
    EXPECT_EQ(LimitMessage(Limit::High, 65280), "Hign Interrupt Limit must be  => 256 and < =65280");
    EXPECT_EQ(LimitMessage(Limit::Low, 65280), "Low Interrupt Limit must be 0, => 256 and < =65280");
    EXPECT_EQ(LimitMessage(Limit::High, 32512), "Hign Interrupt Limit must be  => 256 and < =32512");
}

// The low byte comes first in both decoders. The ratio is count x 32768 / counter, so 1000 over
// 2000 gives 16384.
TEST(LightOnlyProtocol, DataDecodeAndRatio) {
    EXPECT_EQ(Count(0x05, 0x00), 5);
    EXPECT_EQ(Count(0x34, 0x12), 0x1234);
    EXPECT_EQ(Count(0xFF, 0xFF), 65535);
    EXPECT_EQ(Counter(0xD0, 0x07), 2000);
    EXPECT_EQ(Ratio(1000, 2000), 16384);
    EXPECT_EQ(Ratio(1000, 0), 1000) << "a counter of 0 leaves the count";
    // The largest count over a counter of 1 gives 2147450880, just under the signed 32-bit maximum
    // of 2147483647.
    EXPECT_EQ(Ratio(65535, 1), 65535 * 32768) << "still fits 32 bits";
    // Halves go to the even neighbour: 1/65536 x 32768 = 0.5, 3/65536 x 32768 = 1.5.
    EXPECT_EQ(Ratio(1, 65536), 0);
    EXPECT_EQ(Ratio(3, 65536), 2);
}

// Bit 7 is tested before bit 6: 0x40 has both faults and reports the reset. 0xBF has all the other
// bits set and still starts, so only these two matter.
TEST(LightOnlyProtocol, LoopsRefuseAnAdcInResetOrPoweredDown) {
    const struct {
        uint8_t r0;
        const char* refusal;
    } cases[] = {
        {0x00, "Device Reset Control bit is active"},
        {0x7F, "Device Reset Control bit is active"},
        {0x40, "Device Reset Control bit is active"},
        {0xC0, "Device ADC Core Power Down Control bit is active"},
        {0x80, nullptr},
        {0xBF, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.r0));
        const auto r = StartRefusal(c.r0);
        // An unexpected acceptance turns into an empty string here and fails the comparison,
        // instead of reading an empty optional.
        if (c.refusal)
            EXPECT_EQ(r.value_or(QString()), QString::fromLatin1(c.refusal));
        else
            EXPECT_FALSE(r.has_value());
    }
}

// A label stands for 40 samples per step: at 100 ms, step 1 is 4.00 seconds. Values below one
// second drop the leading zero, as in ".40", but zero itself stays "0.00".
TEST(LightOnlyProtocol, TimeLabelsAndCaption) {
    QStringList at100, at10;
    for (int k = 0; k <= 10; ++k) {
        at100 << TimeLabel(100, k);
        at10 << TimeLabel(10, k);
    }
    EXPECT_EQ(at100, (QStringList{"0.00", "4.00", "8.00", "12.00", "16.00", "20.00", "24.00", "28.00",
                                  "32.00", "36.00", "40.00"}));
    EXPECT_EQ(at10, (QStringList{"0.00", ".40", ".80", "1.20", "1.60", "2.00", "2.40", "2.80", "3.20", "3.60",
                                 "4.00"}));
    EXPECT_EQ(ElapsedCaption("40.00"), "400 Samples, Total Elapsed Time 40.00 Seconds");
    EXPECT_EQ(PinSampleRequest(), (std::vector<uint8_t>{0, 0, 0, 0, 2}));
    // The pin is active low and read from the top bit, so 0x7F is asserted although every other
    // bit is set.
    EXPECT_TRUE(PinAsserted(0x7F));
    EXPECT_TRUE(PinAsserted(0x00)) << "a failed read (zeros) shows as asserted";
    EXPECT_FALSE(PinAsserted(0x80));
}

}  // namespace
