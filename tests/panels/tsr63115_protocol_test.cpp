// The light-and-proximity design's bytes without a window: the decode of a reading, the paired
// measurement's commands, the hex text of a reading and the resolution table.
#include <gtest/gtest.h>

#include "panels/common/panel_state.h"
#include "panels/lightprox/lightprox_protocol.h"

using namespace panels::lp;

namespace {

// Calls the protocol functions directly and checks their results, with neither a window nor a chip
// model. Decoding depends on shared state: it takes the proximity scheme from PanelState() and
// leaves the sign of the reading there. Each test therefore starts from a reset record.
class LightProxProtocol : public ::testing::Test {
protected:
    void SetUp() override { panels::ResetPanelState(); }
};

TEST_F(LightProxProtocol, ReadingsAreSixteenBitsAndSignedOnlyForSchemeOneProximity) {
    struct Case {
        uint8_t high, low;
        int16_t scheme;
        bool proximity;
        int32_t count;
        int16_t sign;
    };
    // The high byte counts 256 each: 0x12 and 0x05 give 18 * 256 + 5 = 4613. Under scheme 1 a
    // proximity value with the top bit set is negative, so 8000 is -32768.
    const Case cases[] = {
        {0x12, 0x05, 0, false, 4613, 1},  {0xFF, 0xFF, 0, true, 65535, 1},   {0x80, 0x00, 0, true, 32768, 1},
        {0xFF, 0xFF, 1, true, -1, -1},    {0x80, 0x00, 1, true, -32768, -1}, {0x7F, 0xFF, 1, true, 32767, 1},
        {0xFF, 0xFF, 1, false, 65535, 1},  // a light or IR reading is never signed
        {0x0F, 0xFF, 1, true, 4095, 1},    // 12 bits decode as 16 too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.high) << " " << int(c.low) << " scheme "
                                        << c.scheme << " prox " << c.proximity);
        panels::PanelState().ProxScheme = c.scheme;
        // 7 is no valid sign, so the check below fails if a decode leaves the old value standing.
        panels::PanelState().ReadingSign = 7;
        EXPECT_EQ(DecodeReading(c.high, c.low, c.proximity), c.count);
        EXPECT_EQ(panels::PanelState().ReadingSign, c.sign);
    }
}

TEST_F(LightProxProtocol, SignedReadingsPlotAroundTheMiddleRow) {
    struct Case {
        double reading;
        int32_t span;
        std::optional<int32_t> row;
    };
    // The row is 152 - reading * 304 / span, so larger readings lie higher: 2047.5 over 8190 gives
    // 152 - 76 = 76. A span of 0 yields no row, as there is nothing to divide by.
    const Case cases[] = {
        {0, 8190, 152},       {4095, 8190, 0}, {-4095, 8190, 304}, {2047.5, 8190, 76},
        {-2047.5, 8190, 228}, {1, 304, 151},   {-1, 304, 153},     {100, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reading << " over " << c.span);
        EXPECT_EQ(SignedChartRow(c.reading, c.span), c.row);
    }
}

TEST_F(LightProxProtocol, PairCommandsKeepBitsFourToOneAndSetTheirOperation) {
    // B8 masked with 1E leaves 18; adding the proximity code 60 gives 78, and the infrared code 40
    // gives 58.
    EXPECT_EQ(ProxOnceCommand(0xB8, 0), 0x78);
    EXPECT_EQ(IrOnceCommand(0xB8), 0x58);
    EXPECT_EQ(ProxOnceCommand(0xB8, 1), 0x79);
    EXPECT_EQ(ProxOnceCommand(0x61, 0), 0x60);  // the scheme mark comes from the scheme only
    EXPECT_EQ(IrOnceCommand(0xFF), 0x5E);
}

TEST_F(LightProxProtocol, ReadingHexHasNoLeadingZeroOnTheHighByte) {
    EXPECT_EQ(ReadingHexText(0x12, 0x05), "1205");
    EXPECT_EQ(ReadingHexText(0x00, 0x07), "007");
    EXPECT_EQ(ReadingHexText(0x01, 0x23), "123");
}

TEST_F(LightProxProtocol, OperationsAndResolutionsByElement) {
    // Element 4 measures the pair with the proximity code.
    EXPECT_EQ(OperationField().apply(0xFF, 4), 0x7E);
    // The operation replaces the old code in the top three bits and also clears bit 0, so 01
    // becomes 60.
    EXPECT_EQ(OperationField().apply(0x01, 3), 0x60);
    EXPECT_EQ(OperationOf(4)->reading, Reading::ProxIr);
    EXPECT_TRUE(OperationOf(4)->once);
    EXPECT_FALSE(OperationOf(5)->once);
    // Callers must expect a null pointer for an element without an operation.
    EXPECT_EQ(OperationOf(10), nullptr);
    const int32_t full[4] = {65535, 4095, 255, 15};
    const int16_t delay[4] = {118, 8, 2, 2};
    for (int i = 0; i < 4; ++i) {
        // Ties the table's two columns together: 12 bits must give 4096 - 1 = 4095.
        EXPECT_EQ(ResolutionOf(i).fullScale, (1 << ResolutionOf(i).bits) - 1);
        EXPECT_EQ(ResolutionOf(i).fullScale, full[i]);
        EXPECT_EQ(ResolutionOf(i).delayMs, delay[i]);
    }
}

}  // namespace
