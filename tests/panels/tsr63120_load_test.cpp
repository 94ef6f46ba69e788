// The TSR63120 window's start: the three command writes of the load with their read-backs, and
// the window as the load leaves it in its compact view (its start window row: start_rows_test).
#include "tsr63120_fixture.h"

namespace t120test {
namespace {

class Tsr63120Load : public Tsr63120Fixture {};

TEST_F(Tsr63120Load, WritesTheCommandRegisterThreeTimesEachReadBack) {
    frmTSR63120& w = open();
    Lines expected;
    for (const char* v : {"00", "04", "04"})
        for (const std::string& l : writeAndReadBack(v)) expected.push_back(l);
    EXPECT_EQ(requests(), expected);
    // Every write and every read-back opens the link for itself, and the load leaves it closed.
    EXPECT_EQ(opens(), 6);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(chip->reg(0), 0x04);
    EXPECT_EQ(w.txtRegHex[0]->text(), "04");
    EXPECT_EQ(w.txtRegRd[0]->text(), "04");
    EXPECT_EQ(panels::PanelState().RegShadow[0], 0x04);
    EXPECT_EQ(panels::PanelState().LastReadStatus, 2);
    EXPECT_FALSE(log().contains("failed")) << log().toStdString();
}

TEST_F(Tsr63120Load, LeavesTheDefaultsAndTheCompactView) {
    frmTSR63120& w = open();
    const auto& P = panels::PanelState();
    const auto& S = lnk::Shared();
    const plot::WaveformState& W = plot::Waveform();

    EXPECT_EQ(S.I2cWriteAddr, 0x88);
    EXPECT_EQ(S.I2cReadAddr, 0x89);
    EXPECT_EQ(S.ReadCount, 2);
    EXPECT_TRUE(P.InternalTiming);
    EXPECT_TRUE(P.LuxMode);
    EXPECT_TRUE(P.AdcReadout);
    EXPECT_FALSE(P.TimeBaseReadout);
    EXPECT_EQ(P.FullScaleCount, 4095);
    EXPECT_EQ(P.RextOhms, 500000);
    EXPECT_EQ(P.RangeLux, (std::array<int32_t, 4>{1000, 4000, 16000, 64000}));
    EXPECT_DOUBLE_EQ(w.LuxPerCount, 0.244200244200244) << "the factor its text shows";
    EXPECT_EQ(w.txtLFactor->text(), "0.244200244200244");
    EXPECT_EQ(w.txtInterval->text(), "7");
    EXPECT_EQ(P.SampleIntervalMs, 100);
    EXPECT_EQ(P.TimeLabels[1], "4.00");
    EXPECT_EQ(P.TimeLabels[10], "40.00");
    EXPECT_EQ(w.txtScale->text(), "1000");
    EXPECT_EQ(w.txtScale2->text(), "4095");
    EXPECT_EQ(W.ScaleMax, 1001);
    EXPECT_EQ(P.ValueLabels2[1], "410");
    EXPECT_EQ(P.ValueLabels2[10], "4100");
    EXPECT_EQ(P.UnitLabel, "Lux");
    EXPECT_EQ(P.UnitLabel2, "AD Cnt");
    EXPECT_EQ(w.txt2N->text(), "4095");
    EXPECT_EQ(w.txtREXT->text(), "500000");
    EXPECT_EQ(w.txtI2CAddr->text(), "44");
    EXPECT_EQ(w.txtI2cXmitAdr->text(), "88");
    EXPECT_EQ(w.txtFilePath->text(), QCoreApplication::applicationDirPath() + "/Data.txt");
    ASSERT_EQ(w.LstDeviceSel->count(), 2);
    EXPECT_EQ(w.LstDeviceSel->item(1)->text(), "TSR63120 ADR-45");
    QComboBox* delay = w.CboIntTime[5];
    ASSERT_EQ(delay->count(), 101);
    EXPECT_EQ(delay->itemText(100), "500");
    EXPECT_EQ(delay->currentIndex(), 8);
    // The layout's "One Shot": its box checked and shown for the collection.
    EXPECT_EQ(w.ChkOneShot->Value(), 1);
    EXPECT_FALSE(w.ChkOneShot->isHidden());
    EXPECT_FALSE(w.txtOneShotDelay->isHidden());
    EXPECT_TRUE(w.ChkSync[0]->isHidden());
    EXPECT_FALSE(w.TmrSample->Enabled());
    EXPECT_TRUE(w.LblCommTest->isHidden());

    // The compact view: the hidden frames and the two shortened ones.
    EXPECT_TRUE(P.DeveloperView);
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             w.FrmDevice, w.Frame2, w.Frame3, w.Frame5, w.Frame6, w.Frame7, w.frmDataRecord, w.frmTimeBase,
             w.frmGraphSelect, w.cmdSetCommand, w.OptITime[2], w.OptITime[3], w.ChkExternalTime[2]})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_FALSE(w.frmMode->isHidden());
    EXPECT_EQ(w.frmadccontrol->height(), 77);
    EXPECT_EQ(w.frItime->height(), 65);
}

}  // namespace
}  // namespace t120test
