// The light-and-proximity windows' paired Prox-IR measurement alone, through the chip model:
// its five requests, the counts and their difference, the saturated "NA", a failed first
// transfer and the conversion wait of its delay box.
#include "lightprox_fixture.h"
#include "panels/common/indicators.h"
#include "support/reveal.h"

using lptest::kLightGreen;
using lptest::kLightRed;
using lptest::LayoutFixture;
using panels::PanelState;

namespace {

// At 12 bits, 1000 lux, 50 mA and 327.7 kHz (the load's settings): infrared of 73.25 lux gives
// the IR count 300, and the target's return of 219.85 lux on top of it the proximity count 1200.
class LightProxPair : public LayoutFixture {
protected:
    sim::Light light() const override { return {400, 73.25, 0.04397, 0}; }
};

TEST_P(LightProxPair, OnePairShowsBothCountsAndTheirDifference) {
    panels::lp::LightProxWindow& w = opened();
    w.Label13_DblClick();
    testsupport::ClickShown(w.cmdProx_IR);
    EXPECT_EQ(requests(),
              (std::vector<std::string>{"OUT 2 00 89 00 60", "OUT 2 02 89 02", "OUT 2 00 89 00 40",
                                        "OUT 2 02 89 02", "OUT 2 00 89 00 00"}));
    EXPECT_EQ(w.txtProx_IR[4]->text(), "1200");
    EXPECT_EQ(w.txtProx_IR[5]->text(), "300");
    EXPECT_EQ(w.txtProx_IR[6]->text(), "900");
    EXPECT_EQ(w.txtProx_IR[0]->text(), "04");
    EXPECT_EQ(w.txtProx_IR[1]->text(), "B0");
    EXPECT_EQ(w.txtProx_IR[2]->text(), "01");
    EXPECT_EQ(w.txtProx_IR[3]->text(), "2C");
    EXPECT_EQ(PanelState().IrCount, 300);
    EXPECT_EQ(w.ShpOVRange[0]->fillColorIndex(), kLightGreen);
    EXPECT_EQ(w.ShpOVRange[1]->fillColorIndex(), kLightGreen);
    EXPECT_TRUE(w.cmdProx_IR->isEnabled());
    EXPECT_EQ(chip->reg(0), 0x00);
    EXPECT_EQ(PanelState().RegShadow[0], 0x00);  // the one-shots are not the register's image
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_P(LightProxPair, CommandsKeepTheTimingBitsOfRegisterZero) {
    panels::lp::LightProxWindow& w = opened();
    typeAndEnter(w.Frame2->txtRegHex[0], QStringLiteral("B8"));
    clearTrace();
    w.cmdProx_IR_Click();
    EXPECT_EQ(writes(),
              (std::vector<std::string>{"OUT 2 00 89 00 78", "OUT 2 00 89 00 58", "OUT 2 00 89 00 00"}));
}

class LightProxIrSaturated : public LayoutFixture {
protected:
    sim::Light light() const override { return {400, 2000, 0.01, 0}; }
};

TEST_P(LightProxIrSaturated, AnIrCountAtFullScaleGivesNa) {
    panels::lp::LightProxWindow& w = opened();
    w.cmdProx_IR_Click();
    EXPECT_EQ(w.txtProx_IR[5]->text(), "4095");
    EXPECT_EQ(w.txtProx_IR[6]->text(), "NA");
    EXPECT_EQ(w.ShpOVRange[1]->fillColorIndex(), kLightRed);
    EXPECT_EQ(PanelState().IrCount, 4095);
}

TEST_P(LightProxPair, AFailedFirstTransferChangesNoBoxAndEnablesTheButtonAgain) {
    panels::lp::LightProxWindow& w = opened();
    for (int i = 0; i < 7; ++i) w.txtProx_IR[i]->setText(QStringLiteral("zz"));
    PanelState().IrCount = 77;
    backend->injectTimeOuts(1);
    w.cmdProx_IR_Click();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(w.txtProx_IR[i]->text(), "zz") << i;
    EXPECT_EQ(PanelState().IrCount, 77);
    EXPECT_TRUE(w.cmdProx_IR->isEnabled());
    for (const std::string& r : requests()) EXPECT_NE(r, "OUT 2 02 89 02");
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_P(LightProxPair, TheDelayBoxSetsEachConversionWait) {
    struct Case {
        const char* text;
        uint32_t ms;  // the pair's two waits together
    };
    // A negative delay sleeps nothing; one beyond 16 bits keeps the last (8 ms from the load).
    const Case cases[] = {{"8", 16}, {"0", 0}, {"-5", 0}, {"3", 6}, {"70000", 6}, {"abc", 0}};
    panels::lp::LightProxWindow& w = opened();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        w.txtSampling_Delay->setText(QString::fromLatin1(c.text));
        const uint32_t t0 = clock.nowMs();
        w.cmdProx_IR_Click();
        EXPECT_EQ(clock.nowMs() - t0, c.ms);
    }
}

LUXBENCH_LP_LAYOUTS(LightProxPair);
LUXBENCH_LP_LAYOUTS(LightProxIrSaturated);
}  // namespace
