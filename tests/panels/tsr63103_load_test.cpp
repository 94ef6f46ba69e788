// The TSR63103/4 window's start: a load that leaves the chip and the link alone, and the window
// as it stands afterwards (its start window row: start_rows_test.cpp).
#include "lightonly_fixture.h"
#include "plot/modwaveform_als.h"
#include "support/reveal.h"

namespace lotest {
namespace {

class Tsr63103Load : public LightOnlyFixture {};

TEST_F(Tsr63103Load, WritesNothingOpensNoLinkAndShowsTheDefaults) {
    frmTSR63103& w = open();
    const auto& P = panels::PanelState();
    const auto& S = lnk::Shared();

    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(lines("OUT 1 ").empty());
    EXPECT_EQ(opens(), 0);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    // The chip still holds its own start values. R0 is 00 here while the box and the shadow
    // checked below say 80, which shows that the load filled them in without a write.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(chip->reg(uint8_t(r)), (std::array<int, 4>{0x00, 0x00, 0xFF, 0x00}[r]));

    QStringList boxes;
    for (int r = 0; r < 4; ++r) boxes << w.txtRegHex[r]->text();
    EXPECT_EQ(boxes, (QStringList{"80", "00", "FF", "00"}));
    // The shadow follows the boxes, not the chip, so until a first write or read-back it can
    // differ from what the chip holds.
    EXPECT_EQ((std::array<int, 4>{P.RegShadow[0], P.RegShadow[1], P.RegShadow[2], P.RegShadow[3]}),
              (std::array<int, 4>{0x80, 0x00, 0xFF, 0x00}));
    // These are the 7-bit address 44 shifted left by one, with the low bit 0 for a write and 1 for
    // a read: 88 and 89.
    EXPECT_EQ(S.I2cWriteAddr, 0x88);
    EXPECT_EQ(S.I2cReadAddr, 0x89);
    EXPECT_EQ(S.ReadCount, 2);
    EXPECT_TRUE(P.InternalTiming);
    EXPECT_TRUE(P.WriteThrough);
    EXPECT_EQ(P.PortBSampleMode, 2);
    EXPECT_EQ(w.txtI2CAddr->text(), "44");
    EXPECT_EQ(w.txtI2cXmitAdr->text(), "88");
    // The limits agree with the register boxes: FF * 256 = 65280 for R2 and 00 for R3.
    EXPECT_EQ(w.txtIUpperLimit->text(), "65280");
    EXPECT_EQ(w.txtILowerLimit->text(), "0");
    EXPECT_EQ(w.txtInterval->text(), "100");
    EXPECT_EQ(w.txtScale->text(), "25000");
    EXPECT_EQ(plot::Waveform().ScaleMax, 25000);
    EXPECT_EQ(w.txtFilePath->text(), QCoreApplication::applicationDirPath() + "/Data.txt");

    // The lists.
    ASSERT_EQ(w.LstDeviceSel->count(), 9);
    // The count is asserted before this because item() returns null for a row outside the list.
    EXPECT_EQ(w.LstDeviceSel->item(0)->text(), "TSR63103 ADR-44");
    EXPECT_EQ(w.LstDeviceSel->item(8)->text(), "TSR63104 ADR-47");
    EXPECT_EQ(w.LstMode2->count(), 3);
    EXPECT_EQ(w.LstMode2->item(2)->text(), "Difference");
    EXPECT_EQ(w.LstMode2->currentRow(), 0);
    QComboBox* delay = w.CboIntTime[5];
    ASSERT_EQ(delay->count(), 101);
    EXPECT_EQ(delay->itemText(1), "5");
    EXPECT_EQ(delay->itemText(100), "500");
    // The entries checked read five times their index: entry 8 is 40, entry 100 is 500. Code that
    // needs the position must not take it from the text.
    EXPECT_EQ(delay->currentIndex(), 8);
    EXPECT_EQ(delay->currentText(), "40");

    // The selected options and what the layout hides.
    EXPECT_TRUE(w.OptMeasure.Value(0));
    EXPECT_TRUE(w.OptITime.Value(0));
    EXPECT_TRUE(w.OptGain.Value(0));
    EXPECT_TRUE(w.OpInt.Value(0));
    EXPECT_TRUE(w.OptMode.Value(0));
    EXPECT_TRUE(w.OptTimeBase.Value(0));
    EXPECT_EQ(w.OpInt[3]->text(), "16 Trip");
    EXPECT_EQ(w.OptGain[3]->text(), "64k");
    // The doubled ampersand is how Qt writes a literal one in a button's text, and text() returns
    // it undecoded.
    EXPECT_EQ(w.ChkCommand[3]->text(), "ADC &&  Device Power Down");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.ChkCommand.Value(i), 0);
    // isVisibleTo() asks whether the widget would show if the window did, so hidden parents up to
    // the window count, while the window itself need not be on screen.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             w.ChkCommand[0], w.ChkCommand[1], w.ChkCommand[2], w.OptMode[1], w.OptTimeBase[1],
             w.frmGraphSelect, w.LblCommTest, w.cmdAbort, w.shpSample, w.txtPbInt, w.cmdEndSampling,
             w.cmdStopData, w.Label17, w.txtReading2, w.txtReading3, w.Label13, w.ShpHandleStatus})
        EXPECT_FALSE(hidden->isVisibleTo(&w)) << hidden->objectName().toStdString();
    for (QWidget* shown : std::initializer_list<QWidget*>{w.ChkCommand[3], w.OptMode[2], w.OptTimeBase[0],
                                                          w.frItime, w.frmMode, w.frmTimeBase, w.FrmDevice})
        EXPECT_TRUE(shown->isVisibleTo(&w)) << shown->objectName().toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(w.OptGraph[i]->isEnabled());
    EXPECT_FALSE(w.TmrSample->Enabled());
    EXPECT_FALSE(w.TimerIPol->Enabled());

    // The chart's labels.
    QStringList time, value;
    for (int k = 0; k <= 10; ++k) {
        time << P.TimeLabels[k];
        value << P.ValueLabels[k];
    }
    // A step on the time axis is 40 sample intervals: at 100 ms that makes 4.00 s, and ten steps
    // end at 40.00. The value axis divides the scale by ten, 25000 into steps of 2500.
    EXPECT_EQ(time.front(), "0.00");
    EXPECT_EQ(time[1], "4.00");
    EXPECT_EQ(time.back(), "40.00");
    EXPECT_EQ(value, (QStringList{"0", "2500", "5000", "7500", "10000", "12500", "15000", "17500", "20000",
                                  "22500", "25000"}));
}

TEST_F(Tsr63103Load, FirstReadBackShowsWhatTheChipHeldBefore) {
    frmTSR63103& w = open();
    testsupport::ClickShown(w.cmdRead_All);
    // The upper pair of registers is read first: two bytes from register 2 bring FF 00, then two
    // bytes from register 0 bring 00 00. The boxes below are in register order, so the replies
    // appear there the other way round.
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 02 89 02", "IN 130 02 FF 00", "OUT 2 02 89 00",
                                               "IN 130 02 00 00"}));
    // Both requests share one link, opened for this click and closed again after it.
    EXPECT_EQ(opens(), 1);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    QStringList rd;
    for (int r = 0; r < 4; ++r) rd << w.txtRegRd[r]->text();
    EXPECT_EQ(rd, (QStringList{"00", "00", "FF", "00"}));
    // R0 still holds the ADC in reset: the box says 80, the chip 00.
    EXPECT_EQ(w.ShpInd[4]->fillColorIndex(), kLightRed);
    // A first matching read shows the light green, which sets the phase of the blink on the reads
    // that follow.
    for (int i = 5; i <= 7; ++i) EXPECT_EQ(w.ShpInd[i]->fillColorIndex(), kLightGreen) << i;
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
}

}  // namespace
}  // namespace lotest
