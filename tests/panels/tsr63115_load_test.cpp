// The light-and-proximity windows as the start window opens them (the chip row:
// start_rows_test.cpp): the load's requests and what it leaves, the light codes, the two views, the
// communication test and the device list.
#include <QCoreApplication>

#include "lightprox_fixture.h"
#include "panels/common/indicators.h"
#include "panels/lightprox/ALS_Batch.h"
#include "windows/frmGPIO.h"

using lptest::LayoutFixture;
using lptest::LightProxFixture;
using panels::PanelState;

namespace {

// Opens a light-and-proximity window and compares what it sent with what its widgets, the shared
// PanelState() record and the simulated chip hold afterwards. A window from open() still has its
// load requests in the trace, while one from opened() starts with an empty trace, so a test picks
// the call by whether the load itself is under test. LightProxLoad repeats its tests for each
// layout and takes the differences from kind(); Tsr63115Load works on frmTSR63115 directly.
// Label13's double click switches between the reduced and the full view, and the load leaves the
// reduced one.
class Tsr63115Load : public LightProxFixture {};
class LightProxLoad : public LayoutFixture {};

// The light codes, reachable through the register box alone, count only with a light sensor.
TEST_P(LightProxLoad, TheLightCodesCountOnlyWithALightSensor) {
    // A0 is the continuous light operation. It is typed as a raw code, so the test does not depend
    // on the layout having a button for it.
    panels::lp::LightProxWindow& w = open();
    w.Label13_DblClick();
    typeAndEnter(w.Frame2->txtRegHex[0], QStringLiteral("A0"));
    // 20 ms of simulated time, well past the 8 ms conversion delay that the load sets for 12 bits.
    clock.advanceUs(20000);
    w.cmdRead_ADC->click();
    // Both bytes must be compared: a light count of 2048 is 0x0800, whose low byte in box 4 is 00
    // as well. Only 00 in both boxes means that nothing was measured.
    EXPECT_EQ(w.Frame2->txtRegRd[5]->text() == "00" && w.Frame2->txtRegRd[4]->text() == "00",
              !kind().model.light);
}

TEST_P(LightProxLoad, LoadSendsItsTwentyEightRequestsAndLeavesTheChipAtPowerDown) {
    panels::lp::LightProxWindow& w = open();
    std::vector<std::string> expected;
    // Each register write is followed by a read-back request, so one call adds two expected lines.
    // The 4 + 8 + 2 writes below make 14 pairs, hence 28 requests.
    auto write = [&](const char* rv) {
        expected.push_back(std::string("OUT 2 00 89 ") + rv);
        expected.push_back("OUT 2 02 89 00");
    };
    // The 12-bit choice: internal timing (its ADC choice writes R0, then its own end), then R0, R1.
    for (const char* rv : {"00 00", "00 00", "00 00", "01 04"}) write(rv);
    // 50 mA and 327.7 kHz, each handled twice: R1 first, then R0.
    for (const char* rv : {"01 44", "00 00", "01 44", "00 00", "01 74", "00 00", "01 74", "00 00"}) write(rv);
    // The load's own two writes.
    for (const char* rv : {"00 00", "01 74"}) write(rv);
    EXPECT_EQ(requests(), expected);
    EXPECT_EQ(requests().size(), 28u);
    EXPECT_EQ(chip->reg(0), 0x00);
    // Register 1 is built up field by field: 04 selects 12 bits, 40 adds 50 mA and 30 adds 327.7
    // kHz, which gives 74.
    EXPECT_EQ(chip->reg(1), 0x74);

    const panels::PanelStateRec& P = PanelState();
    EXPECT_EQ(w.windowTitle(), kind().caption);
    EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), "00");
    EXPECT_EQ(w.Frame2->txtRegHex[1]->text(), "74");
    EXPECT_EQ(w.Frame2->txtRegRd[1]->text(), "74");
    // The interval box shows the conversion delay plus 2 ms, here 8 + 2, while SampleIntervalMs
    // holds the delay alone.
    EXPECT_EQ(w.Chart->txtInterval->text(), "10");
    EXPECT_EQ(P.SampleIntervalMs, 8);
    EXPECT_EQ(w.txtSampling_Delay->text(), "8");
    EXPECT_EQ(w.Chart->txtScale2->text(), "4095");
    EXPECT_EQ(P.FullScaleCount, 4095);
    EXPECT_EQ(P.AdcBits, 12);
    EXPECT_TRUE(P.DeveloperView);
    EXPECT_TRUE(P.OnceMode);
    EXPECT_TRUE(w.OptMeasure.Value(0));
    EXPECT_TRUE(w.OptPSrc.Value(1));
    EXPECT_TRUE(w.OptMFreq.Value(3));
    // Passes when the element is disabled or its frame is not visible; it does not ask for both.
    EXPECT_FALSE(w.OptGraph[0]->isEnabled() && w.frmGraphSelect->isVisible());
    EXPECT_EQ(w.Label13->text(), "USB Comm");
    EXPECT_EQ(w.LstDeviceSel->count(), 1);
    EXPECT_EQ(w.LstDeviceSel->item(0)->text(), kind().deviceEntry);
    EXPECT_TRUE(w.LstDeviceSel->item(0)->isSelected());
    EXPECT_FALSE(w.LblCommTest->isVisible());
    EXPECT_FALSE(w.TmrSample->Enabled());
}

TEST_P(LightProxLoad, ReducedViewAndFullViewShowTheirSets) {
    panels::lp::LightProxWindow& w = opened();
    const std::vector<QWidget*> fullOnly = {
        w.FrmDevice, w.Frame4,        w.Frame5,        w.Frame11,       w.Frame9,      w.Frame2,
        w.Frame8,    w.Frame3,        w.frmTimeBase,   w.frmDataRecord, w.OptITime[2], w.OptITime[3],
        w.Frame10,   w.OptMeasure[3], w.OptMeasure[7], w.cmdSetCommand, w.cmdProx_IR,  w.cmdSync};
    std::vector<QWidget*> both = {
        w.frmMeasure,     w.OptITime[0], w.OptITime[1], w.frGain,          w.Frame6,
        w.Frame7,         w.frmMode,     w.Picture2,    w.Chart->cmdScale, w.Chart->cmdAutoScale,
        w.cmdCollectData, w.cmdStopData, w.Command4,    w.txtReading};
    // Which operations stay in the reduced view differs by layout, so they come from kind().
    for (int i : kind().compactOperations) both.push_back(w.OptMeasure[i]);
    // Not hidden by the layout nor by the load: the sampling frame's Stop and the pass timing.
    both.insert(both.end(), {w.cmdEndSampling, w.Label6, w.Label14, w.txtTime1, w.txtTime3});
    // This is the caption after the load; choosing an operation replaces it with one of the two
    // "Delay" texts.
    EXPECT_EQ(w.Label9_0->text(), "Integration Time");
    const std::vector<QWidget*> never = {w.txtReading2,
                                         w.txtReading3,
                                         w.Label17,
                                         w.OptMeasure[8],
                                         w.OptMeasure[9],
                                         w.OptIRMode[1],
                                         w.cmdBatchShow,
                                         w.Frame13,
                                         w.Frame15,
                                         w.Frame12,
                                         w.Frame14,
                                         w.frmGraphSelect,
                                         w.Chart->chkAutoAuto,
                                         w.Chart->cmdWaveformINit,
                                         w.cmdAbort,
                                         w.cbSend};
    // isHidden() asks whether the widget itself was hidden. isVisible() would also be false for a
    // shown control inside a hidden frame, so it could not tell the sets apart.
    auto check = [&](bool full) {
        for (QWidget* c : fullOnly) EXPECT_EQ(c->isHidden(), !full) << c->objectName().toStdString();
        for (QWidget* c : both) EXPECT_FALSE(c->isHidden()) << c->objectName().toStdString();
        for (QWidget* c : never) EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
    };
    // DeveloperView is true in the reduced view and false in the full one. The second double click
    // proves that the way back hides the same set again.
    check(false);
    w.Label13_DblClick();
    EXPECT_FALSE(PanelState().DeveloperView);
    check(true);
    w.Label13_DblClick();
    EXPECT_TRUE(PanelState().DeveloperView);
    check(false);
    // Switching views is display work only and must not reach the chip.
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(w.OptIRMode[1]->isEnabled());
}

TEST_P(LightProxLoad, ReducedViewHidesASelectedProximityOperationAndKeepsIt) {
    panels::lp::LightProxWindow& w = opened();
    // The operation's button is hidden in the reduced view, so the full view is opened first to
    // select it.
    w.Label13_DblClick();
    w.OptMeasure[3]->click();
    w.Label13_DblClick();
    EXPECT_TRUE(w.OptMeasure[3]->isHidden());
    EXPECT_TRUE(w.OptMeasure.Value(3));
    // 60 is the single proximity reading's code; hiding its button must neither deselect it nor
    // put register 0 back to power down.
    EXPECT_EQ(PanelState().RegShadow[0], 0x60);
}

TEST_P(LightProxLoad, CommTestIsGoodOnlyOnStatusTwoAndFlipsBothLeds) {
    panels::lp::LightProxWindow& w = opened();
    auto leds = [] {
        return std::pair{frmGPIO::Default().ChKLedData.Value(0), frmGPIO::Default().ChKLedData.Value(1)};
    };
    // Each test flips both LEDs whatever its result, so after the good and the failed run they are
    // back at this state.
    const auto before = leds();
    w.OptMode[2]->click();
    EXPECT_TRUE(w.LblCommTest->isVisible());
    EXPECT_EQ(w.LblCommTest->text(), "Good");
    EXPECT_FALSE(w.OptMode.Value(2));
    EXPECT_NE(leds(), before);
    // The test writes register 0 with its present value, 00, and reads back, so it does not change
    // the chip's setting.
    EXPECT_EQ(requests(), (std::vector<std::string>{"OUT 2 00 89 00 00", "OUT 2 02 89 00"}));

    // A chip that does not answer: the adapter reports status 0.
    backend->board()->setNak(0x44, true);
    w.OptMode[2]->click();
    EXPECT_EQ(w.LblCommTest->text(), "Fail");
    EXPECT_EQ(leds(), before);
    // With the chip answering again the next run must be good, so a failure leaves nothing behind
    // that blocks later transfers.
    backend->board()->setNak(0x44, false);
    w.OptMode[2]->click();
    EXPECT_EQ(w.LblCommTest->text(), "Good");
}

TEST_P(LightProxLoad, DeviceListClickSetsTheSameAddresses) {
    panels::lp::LightProxWindow& w = opened();
    w.LstDeviceSel_MouseUp();
    // The 7-bit address 44 shifted left by one gives the write address 88; setting the lowest bit
    // gives the read address 89.
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x88);
    EXPECT_EQ(lnk::Shared().I2cReadAddr, 0x89);
    EXPECT_EQ(w.txtI2CAddr->text(), "44");
    EXPECT_EQ(w.txtI2cXmitAdr->text(), "88");
}

LUXBENCH_LP_LAYOUTS(LightProxLoad);

}  // namespace

namespace {

// The hidden "Run Script" button shows the sequence window beside this one, modeless; the
// sequence itself is the sequence window's own test.
TEST_F(Tsr63115Load, RunScriptShowsTheSequenceWindowModeless) {
    frmTSR63115& w = opened();
    ASSERT_TRUE(w.cmdBatchShow->isHidden());
    // click() works on a hidden button as long as it is enabled, so the test need not show it
    // first.
    w.cmdBatchShow->click();
    // Default() is the shared instance that the button shows, not a second window.
    ALS_Batch& batch = ALS_Batch::Default();
    EXPECT_TRUE(batch.isVisible());
    EXPECT_FALSE(batch.isModal());
    EXPECT_EQ(batch.windowTitle(), "ALS, IR, Prox Sequence");
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
