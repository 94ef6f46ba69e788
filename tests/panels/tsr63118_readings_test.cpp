// Readings of the TSR63118 window: the decode and lux rules, the proximity offset lookup, and
// the cover-glass and Prox-IR measurements on a fixed scene.
#include "panel_fixture.h"
#include "panels/common/conversions.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/mf_protocol.h"

using panels::PanelState;
using paneltest::PanelFixture;

namespace {

struct DecodeCase {
    int bits, scheme;
    bool signedBranch;
    uint8_t high, low;
    int32_t value;
    int sign;
};

TEST(DecodeCount, SignedInSchemeOneUnsignedOtherwise) {
    panels::ResetPanelState();
    const std::vector<DecodeCase> cases = {
        {16, 1, true, 0x80, 0x00, -32768, -1},
        {16, 1, true, 0x7F, 0xFF, 32767, 1},
        {16, 1, true, 0xFF, 0xFF, -1, -1},
        {12, 1, true, 0x08, 0x00, -2048, -1},
        {12, 1, true, 0x07, 0xFF, 2047, 1},
        {12, 1, true, 0x0F, 0xFF, -1, -1},
        {12, 1, true, 0xF8, 0x00, -2048, -1},
        {16, 0, true, 0xFF, 0xFF, 65535, 1},
        // In scheme 0 the 12-bit rule still cuts the high byte to its nibble ...
        {12, 0, true, 0x1F, 0xFF, 4095, 1},
        // ... unless the place decodes unsigned.
        {12, 1, false, 0xFF, 0xFF, 65535, 1},
        // 8 bits keep the 12-bit masks left before.
        {8, 1, true, 0x00, 0xC8, 200, 1},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + std::to_string(c.high) + "/" +
                     std::to_string(c.low));
        PanelState().AdcBits = static_cast<int16_t>(c.bits);
        PanelState().ProxScheme = static_cast<int16_t>(c.scheme);
        EXPECT_EQ(panels::mf::DecodeCount(c.high, c.low, c.signedBranch), c.value);
        EXPECT_EQ(PanelState().ReadingSign, c.sign);
    }
}

TEST(LuxFromCount, RangeTimesCountOverFullScalePlusOne) {
    panels::ResetPanelState();
    auto& P = PanelState();
    P.RangeLux = {1000, 4000, 16000, 64000};
    P.RextOhms = 500000;
    struct Case {
        int range;
        int32_t fullScale;
        double count;
        int32_t lux;
    };
    for (const Case& c : std::vector<Case>{{0, 65536, 65535, 1000},
                                           {0, 65536, 32768, 500},
                                           {3, 4096, 2048, 31992},
                                           {1, 4096, 4095, 3998}}) {
        P.RangeIndex = static_cast<int16_t>(c.range);
        P.FullScaleCount = c.fullScale;
        EXPECT_EQ(panels::LuxFromCount(c.count), c.lux) << c.count;
    }
}

class Tsr63118Readings : public PanelFixture {
protected:
    // Office light and some infrared; no target in front of the emitter.
    sim::Light light() const override { return {500, 125, 0, 0}; }
};

TEST_F(Tsr63118Readings, OffsetFollowsCurrentAndModulationAtTwelveBitsOnly) {
    frmTSR63118& w = open();
    w.Label13_DblClick();
    struct Case {
        int resolution, current, modulation;
        const char* offset;
    };
    for (const Case& c : std::vector<Case>{{1, 0, 0, "700"},
                                           {1, 3, 3, "30"},
                                           {1, 2, 3, "60"},
                                           {1, 1, 0, "320"},
                                           {0, 0, 0, "0"},
                                           {2, 1, 3, "0"},
                                           {3, 0, 3, "0"}}) {
        SCOPED_TRACE(c.offset);
        w.OptITime[c.resolution]->click();
        w.OptPSrc[c.current]->click();
        w.OptMFreq[c.modulation]->click();
        EXPECT_EQ(w.lblOffset->text(), c.offset);
    }
    // An edited constant shows with the next tally only, copied as it stands.
    w.OptITime[1]->click();
    EXPECT_EQ(w.lblOffset->text(), "330");
    frmProxOff::Default().txtProxOff[1]->setText("abc");
    EXPECT_EQ(w.lblOffset->text(), "330");
    w.ChkSubract->click();
    EXPECT_EQ(w.lblOffset->text(), "abc");
    EXPECT_TRUE(frmProxOff::Default().isHidden());
    w.lblOffset_DblClick();
    EXPECT_FALSE(frmProxOff::Default().isHidden());
}

TEST_F(Tsr63118Readings, CoverGlassLuxOnAFixedScene) {
    frmTSR63118& w = open();  // 12 bits, range 1000
    clearTrace();
    w.cmdALS_IR_Click();
    // An ALS and an IR one-shot, each followed by the data read.
    EXPECT_EQ(requests(), (std::vector<std::string>{"OUT 2 00 89 00 20", "OUT 2 02 89 02",
                                                    "OUT 2 00 89 00 40", "OUT 2 02 89 02"}));
    // ALS 2048 and IR 512 counts: 500 lux raw, ratio 2, 500 x 70 x 2.
    const auto& P = PanelState();
    EXPECT_EQ(P.CoverAlsCount, 2048);
    EXPECT_DOUBLE_EQ(P.CoverLux, 70000);
    EXPECT_EQ(w.lblCoverRdgs[0]->text(), "500");
    EXPECT_EQ(w.lblCoverRdgs[1]->text(), "512");
    EXPECT_EQ(w.lblCoverRdgs[2]->text(), "2.000");
    EXPECT_EQ(w.lblCoverRdgs[3]->text(), "70000");
    EXPECT_EQ(w.lblCoverRdgs[4]->text(), "500");
    EXPECT_EQ(w.ShpOVRange[0]->fillColorIndex(), 10);
    EXPECT_TRUE(w.cmdALS_IR->isEnabled());
    EXPECT_EQ(lnk::Shared().ReadCount, 2);
    // The one-shot commands are not the register image.
    EXPECT_EQ(P.RegShadow[0], 0x00);
    EXPECT_EQ(chip->reg(0) & 0xE0, 0x40);

    // At range 64000, 8000 lux are 512 counts, but the raw lux itself is beyond the count's full
    // scale.
    w.OptGain[3]->click();
    chip->setScene(sim::Scene::fixed({8000, 125, 0, 0}));
    w.cmdALS_IR_Click();
    EXPECT_EQ(w.lblCoverRdgs[0]->text(), "O-Rnge");
    EXPECT_EQ(w.ShpOVRange[0]->fillColorIndex(), 12);

    // Dark (a failed read reads the same): both counts become 1, the cover lux 0 shows empty.
    w.OptGain[0]->click();
    chip->setScene(sim::Scene::fixed({}));
    w.cmdALS_IR_Click();
    EXPECT_EQ(w.lblCoverRdgs[0]->text(), "1");
    EXPECT_EQ(w.lblCoverRdgs[2]->text(), "1.000");
    EXPECT_EQ(w.lblCoverRdgs[3]->text(), "");
    EXPECT_EQ(w.lblCoverRdgs[4]->text(), "0");
}

TEST_F(Tsr63118Readings, ProxIrPairOnAFixedScene) {
    frmTSR63118& w = open();
    clearTrace();
    w.cmdProx_IR_Click();
    EXPECT_EQ(requests(), (std::vector<std::string>{"OUT 2 00 89 00 60", "OUT 2 02 89 02",
                                                    "OUT 2 00 89 00 40", "OUT 2 02 89 02"}));
    // Scheme 0: infrared 512 counts plus the package offset of 150.
    EXPECT_EQ(w.txtProx_IR[0]->text(), "02");
    EXPECT_EQ(w.txtProx_IR[1]->text(), "96");
    EXPECT_EQ(w.txtProx_IR[2]->text(), "02");
    EXPECT_EQ(w.txtProx_IR[3]->text(), "00");
    EXPECT_EQ(w.txtProx_IR[4]->text(), "662");
    EXPECT_EQ(w.txtProx_IR[5]->text(), "512");
    EXPECT_EQ(w.txtProx_IR[6]->text(), "150");
    EXPECT_EQ(w.ShpOVRange[0]->fillColorIndex(), 10);
    EXPECT_EQ(w.ShpOVRange[1]->fillColorIndex(), 10);
    EXPECT_TRUE(w.cmdProx_IR->isEnabled());

    // Scheme 1 (a proximity operation): the chip takes the ambient infrared away and the
    // command carries bit 0.
    w.OptMeasure[3]->click();
    clearTrace();
    w.cmdProx_IR_Click();
    EXPECT_EQ(requests().front(), "OUT 2 00 89 00 61");
    EXPECT_EQ(w.txtProx_IR[4]->text(), "150");
    EXPECT_EQ(w.txtProx_IR[6]->text(), "-362");

    // Infrared at full scale: over range, no difference.
    chip->setScene(sim::Scene::fixed({0, 5000, 0, 0}));
    w.cmdProx_IR_Click();
    EXPECT_EQ(w.txtProx_IR[5]->text(), "4095");
    EXPECT_EQ(w.txtProx_IR[6]->text(), "NA");
    EXPECT_EQ(w.ShpOVRange[1]->fillColorIndex(), 12);
}

}  // namespace
