// The TSR63120 window's option handlers through the simulated board: the command byte each
// option writes with what it shows and hides, the resistor and range with the calculation
// frame, Test Comm, the device list, the sync trigger and the write of an option made after a
// failed single read.
#include "platform/forms/convert.h"
#include "tsr63120_fixture.h"
#include "windows/frmGPIO.h"

namespace t120test {
namespace {

// Each test opens the window on the simulated board, changes one option and compares the whole
// request trace, the chip's register and the boxes with literal values. The table tests go through
// reopen(), because an option choice changes the command byte, scales and hidden controls that the
// next case would otherwise start from.
class Tsr63120Options : public Tsr63120Fixture {
protected:
    // A fresh load for each case of a table.
    frmTSR63120& reopen() {
        // Unloading first makes opened() build the window from its load state again. The exact
        // trace comparisons also count on opened() leaving no requests behind.
        forms::Unload<frmTSR63120>();
        return opened();
    }
};

// The load's command byte is 04, and each row changes one field of it. Power is bit 7 (84),
// quantity bit 6 (44) and measurement bit 5 (24). Timing is the index shifted left by two, so
// index 5 gives 14, and the range sits in the low bits, so index 3 gives 07.
TEST_F(Tsr63120Options, EachOptionWritesItsCommandByteAndShowsItsChoice) {
    using Check = std::function<void(frmTSR63120&)>;
    // The check lambdas capture this reference before any window is opened, so the state it names
    // must outlive every reopen.
    const auto& P = panels::PanelState();
    const struct {
        const char* name;
        // A pointer to member lets a row name its option array before the window exists; the loop
        // binds it to the freshly opened one.
        forms::OptionArray frmTSR63120::*options;
        int index;
        std::string written;
        Check check;
    } cases[] = {
        {"Enable ADC-Core", &frmTSR63120::OptPwr, 1, "84", {}},
        {"Continuous", &frmTSR63120::OptMeasQty, 0, "44",
         [](frmTSR63120& w) {
             EXPECT_EQ(w.ChkOneShot->Value(), 0);
             EXPECT_TRUE(w.ChkOneShot->isHidden());
             EXPECT_TRUE(w.txtOneShotDelay->isHidden());
         }},
        {"IR Sensing", &frmTSR63120::OptMeasure, 2, "24",
         [&P](frmTSR63120& w) {
             EXPECT_FALSE(P.LuxMode);
             EXPECT_TRUE(w.txtCaclulated_Lux->isHidden());
             EXPECT_TRUE(w.Label28->isHidden());
             EXPECT_EQ(w.OptGraph[0]->text(), "ADC-IR");
             EXPECT_FALSE(w.OptGraph[1]->isEnabled());
             EXPECT_EQ(P.UnitLabel, "AD Cnt");
             EXPECT_EQ(w.txtScale->text(), "4095") << "the count scale, not lux";
             // The chart's upper limit is one above the scale box: 4095 gives 4096 here, and 64000
             // gives 64001 in the range case.
             EXPECT_EQ(plot::Waveform().ScaleMax, 4096);
         }},
        {"16", &frmTSR63120::OptITime, 0, "00",
         [&P](frmTSR63120& w) {
             EXPECT_EQ(P.FullScaleCount, 65535);
             EXPECT_EQ(w.txt2N->text(), "65535");
             EXPECT_EQ(w.txtInterval->text(), "100");
             EXPECT_EQ(w.txtScale2->text(), "65535");
             EXPECT_EQ(w.txtScale->text(), "1000") << "lux full scale of the range";
             // The integration time is the full-scale count over the oscillator frequency: 65535 /
             // 655 = 100.053. In the same way 255 / 655 gives .389 and 15 / 655 gives .023.
             EXPECT_EQ(w.txtCalcITIme->text(), "100.053");
         }},
        {"8", &frmTSR63120::OptITime, 2, "08",
         [&P](frmTSR63120& w) {
             EXPECT_EQ(P.FullScaleCount, 255);
             EXPECT_EQ(w.txtInterval->text(), "2");
             EXPECT_EQ(w.txtCalcITIme->text(), ".389");
         }},
        {"4", &frmTSR63120::OptITime, 3, "0C",
         [&P](frmTSR63120& w) {
             EXPECT_EQ(P.FullScaleCount, 15);
             EXPECT_EQ(w.txt2N->text(), "15");
             EXPECT_EQ(w.txtCalcITIme->text(), ".023");
         }},
        {"ADC Value", &frmTSR63120::OptITime, 4, "10",
         [&P](frmTSR63120& w) {
             EXPECT_FALSE(P.InternalTiming);
             EXPECT_EQ(w.txt2N->text(), "TB");
             // External timing has no integration time of its own to derive an interval from, so
             // the load's value must survive.
             EXPECT_EQ(w.txtInterval->text(), "7") << "unchanged";
             for (int i = 0; i < 2; ++i) {
                 EXPECT_EQ(w.ChkSync.Value(i), 1);
                 EXPECT_FALSE(w.ChkSync[i]->isHidden());
                 EXPECT_FALSE(w.txtDelaySync[i]->isHidden());
             }
             EXPECT_EQ(w.ChkExternalTime.Value(2), 1);
             EXPECT_TRUE(P.AdcReadout);
             EXPECT_TRUE(w.cmdRead_ADC->isEnabled());
             EXPECT_FALSE(w.cmdReadTB->isEnabled());
         }},
        {"Time Base", &frmTSR63120::OptITime, 5, "14",
         [&P](frmTSR63120& w) {
             EXPECT_TRUE(P.TimeBaseReadout);
             EXPECT_FALSE(P.AdcReadout);
             // The time base has no full-scale count. The count scale and its axis labels
             // therefore fall to 0, and no lux factor can be formed by dividing by it.
             EXPECT_EQ(P.FullScaleCount, 0);
             EXPECT_EQ(w.txtScale2->text(), "0");
             for (const QString& l : P.ValueLabels2) EXPECT_EQ(l, "0");
             EXPECT_EQ(w.txtScale->text(), "1000") << "lux mode keeps the scale box";
             EXPECT_FALSE(w.txtTimeBaseReading->isHidden());
             EXPECT_TRUE(w.OptGraph[2]->isEnabled());
             EXPECT_FALSE(w.cmdRead_ADC->isEnabled());
             EXPECT_TRUE(w.cmdReadTB->isEnabled());
             EXPECT_EQ(w.txtClockCounts2->text(), "");
             EXPECT_EQ(w.txtCalcITIme->text(), ".000");
             // This is 1000 / 4095 from the load's 12-bit setting, kept because a full-scale count
             // of 0 yields no new factor.
             EXPECT_EQ(w.txtLFactor->text(), "0.244200244200244") << "the last factor stays";
         }},
        {"range 64000", &frmTSR63120::OptGain, 3, "07",
         [&P](frmTSR63120& w) {
             EXPECT_EQ(P.GainIndex, 3);
             EXPECT_EQ(w.txtScale->text(), "64000");
             EXPECT_EQ(plot::Waveform().ScaleMax, 64001);
             EXPECT_EQ(w.txtFSR->text(), "64000");
             EXPECT_EQ(w.txtFSR2->text(), "64000");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frmTSR63120& w = reopen();
        (w.*c.options).setValue(c.index, true);
        EXPECT_EQ(requests(), writeAndReadBack(c.written));
        // Text that is not hex becomes -1, which no register byte equals, so a mistyped row fails
        // here.
        EXPECT_EQ(chip->reg(0), lnk::HexToInt(QString::fromStdString(c.written)).value_or(-1));
        EXPECT_EQ(w.txtRegHex[0]->text(), QString::fromStdString(c.written));
        EXPECT_EQ(w.txtRegRd[0]->text(), QString::fromStdString(c.written));
        // A row without a check holds an empty std::function, and calling that would throw.
        if (c.check) c.check(w);
    }
}

// Everything scales with 500000 / resistor. At 100000 the factor is 5, so the range 1000 becomes
// 5000, the frequency 655 becomes 3275, and the 16-bit time becomes 65535 / 3275 = 20.011.
TEST_F(Tsr63120Options, ResistorScalesRangesAndCalculations) {
    const struct {
        int rext;
        const char* ohms;
        std::array<const char*, 4> ranges;
        const char* frequency;
        const char* period;
        std::array<const char*, 4> integration;  // 16, 12, 8 and 4 bits
    } cases[] = {
        {0,
         "500000",
         {"1000", "4000", "16000", "64000"},
         "655.000",
         ".001527",
         {"100.053", "6.252", ".389", ".023"}},
        {1,
         "250000",
         {"2000", "8000", "32000", "128000"},
         "1310.000",
         ".000763",
         {"50.027", "3.126", ".195", ".011"}},
        {2,
         "100000",
         {"5000", "20000", "80000", "320000"},
         "3275.000",
         ".000305",
         {"20.011", "1.250", ".078", ".005"}},
    };
    const auto& P = panels::PanelState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ohms);
        frmTSR63120& w = reopen();
        // The highest range is chosen before the resistor, so the scale box must follow the
        // present range and not the load's first one. The trace is cleared next to drop this
        // choice's own write.
        w.OptGain.setValue(3, true);
        clearTrace();
        w.OptREXT.setValue(c.rext, true);
        // The load already has resistor 0 selected, so setting it again raises no click and the
        // handler is called directly. The comparison below allows exactly one write with its
        // read-back.
        if (c.rext == 0) w.OptREXT_Click(0);
        EXPECT_EQ(w.txtREXT->text(), c.ohms);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w.OptGain[i]->text(), c.ranges[i]);
        EXPECT_EQ(w.txtFOSC_Freq->text(), c.frequency);
        EXPECT_EQ(w.txtFoscPeriod->text(), c.period);
        EXPECT_EQ(w.txtScale->text(), c.ranges[3]) << "the full scale of the present range, in lux";
        EXPECT_EQ(plot::Waveform().ScaleMax, forms::Val(c.ranges[3]) + 1);
        // The chip sees no difference: the range is written again as it was.
        EXPECT_EQ(requests(), writeAndReadBack("07"));
        // Visible light chosen again keeps the range's lux scale.
        w.OptMeasure.setValue(2, true);
        w.OptMeasure.setValue(1, true);
        EXPECT_EQ(w.txtScale->text(), c.ranges[3]);
        for (int bits = 0; bits < 4; ++bits) {
            w.OptITime.setValue(bits, true);
            EXPECT_EQ(w.txtCalcITIme->text(), c.integration[bits]) << bits;
            // The expected factor passes through text of 15 significant digits, as the window's
            // factor does. For 64000 / 4095 that is 15.6288156288156, and the unrounded quotient
            // could fail the comparison.
            EXPECT_DOUBLE_EQ(w.LuxPerCount,
                             QString::number(forms::Val(c.ranges[3]) / P.FullScaleCount, 'g', 15).toDouble());
        }
    }
}

TEST_F(Tsr63120Options, TestCommJudgesTheReadBackStatus) {
    frmTSR63120& w = opened();
    frmGPIO& gpio = frmGPIO::Default();
    // The LEDs toggle, so their starting values are kept and compared instead of assuming a fixed
    // state.
    const int led0 = gpio.ChKLedData.Value(0), led1 = gpio.ChKLedData.Value(1);

    w.OptMode.setValue(2, true);
    EXPECT_EQ(requests(), writeAndReadBack("04"));
    EXPECT_EQ(w.LblCommTest->text(), "Good");
    EXPECT_FALSE(w.LblCommTest->isHidden());
    EXPECT_FALSE(w.OptMode.Value(2)) << "deselected, so it can be clicked again";
    EXPECT_NE(gpio.ChKLedData.Value(0), led0);

    // The second address: nothing answers there.
    w.LstDeviceSel->setCurrentRow(1);
    // Selecting a row from code brings no mouse release, and the address changes in that handler.
    w.LstDeviceSel_MouseUp();
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x8A);
    EXPECT_EQ(lnk::Shared().I2cReadAddr, 0x8B);
    // The box shows the 7-bit address: 45 shifted left by one is the write address 8A, and setting
    // the lowest bit gives the read address 8B.
    EXPECT_EQ(w.txtI2CAddr->text(), "45");
    EXPECT_EQ(w.txtI2cXmitAdr->text(), "8A");
    clearTrace();
    w.OptMode.setValue(2, true);
    EXPECT_EQ(requests(), (Lines{"OUT 2 00 8A 00 04", "OUT 2 02 8B 02", "OUT 2 02 8B 00"}));
    EXPECT_EQ(w.LblCommTest->text(), "Fail");
    EXPECT_EQ(w.LblCommTest->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Two clicks: each adapter LED is back where it was.
    EXPECT_EQ(gpio.ChKLedData.Value(0), led0);
    EXPECT_EQ(gpio.ChKLedData.Value(1), led1);

    w.LstDeviceSel->setCurrentRow(0);
    w.LstDeviceSel_MouseUp();
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x88);
    EXPECT_EQ(w.txtI2CAddr->text(), "44");
    EXPECT_EQ(w.txtI2cXmitAdr->text(), "88");
}

TEST_F(Tsr63120Options, SyncTriggerOnlyInExternalTiming) {
    frmTSR63120& w = opened();
    auto& P = panels::PanelState();
    w.Trig_TSR6310X();
    EXPECT_TRUE(requests().empty()) << "internal timing sends nothing";
    EXPECT_EQ(opens(), 0);
    // The flag is set even though nothing was sent, so a caller can't take it as proof of a sync
    // on the bus.
    EXPECT_TRUE(P.Triggered);

    w.OptITime.setValue(4, true);
    clearTrace();
    // The internal-timing call left this true; without clearing it the check below would pass
    // whatever the second call did.
    P.Triggered = false;
    const int shape = w.ShpInd[12]->fillColorIndex();
    w.Trig_TSR6310X();
    EXPECT_EQ(requests(), (Lines{"OUT 2 00 88 80"}));
    EXPECT_EQ(opens(), 1);
    EXPECT_TRUE(P.Triggered);
    EXPECT_NE(w.ShpInd[12]->fillColorIndex(), shape);
    clearTrace();
    w.cmdSync->click();
    EXPECT_EQ(requests(), (Lines{"OUT 2 00 88 80"}));
}

TEST_F(Tsr63120Options, AnOptionAfterAFailedSingleReadIsWritten) {
    frmTSR63120& w = opened();
    // The device information fails for one read: the window-owned read raises a stop request.
    backend->setDeviceInfoFailure(usbkit::WD_DEVICE_NOT_FOUND);
    w.cmdRead_ADC->click();
    // The device works again from here, but the stop request stays raised, and that leftover is
    // the state under test.
    backend->setDeviceInfoFailure(usbkit::WD_STATUS_SUCCESS);
    ASSERT_TRUE(lnk::Shared().AbortRequested);
    clearTrace();

    w.OptPwr.setValue(1, true);
    EXPECT_EQ(requests(), writeAndReadBack("84")) << "no loop runs: nothing to queue for";
    EXPECT_EQ(chip->reg(0), 0x84);
    // During a running loop the same choice would be queued with this flag set; a stop request
    // alone must not cause that.
    EXPECT_FALSE(panels::PanelState().WritePending);
}

TEST_F(Tsr63120Options, DataReadsAndCommandReadBack) {
    frmTSR63120& w = opened();
    chip->setScene(sim::Scene::fixed({.ambientLux = 500}));
    w.OptPwr.setValue(1, true);
    // A 12-bit conversion takes 6.252 ms, so 10 ms on the test's clock lets one finish before the
    // read.
    clock.sleepMs(10);
    clearTrace();
    w.cmdRead_ADC->click();
    w.cmdReadTB_Click();  // disabled with internal timing: its handler, as from code
    EXPECT_EQ(requests(), (Lines{"OUT 2 02 89 01", "OUT 2 02 89 01"})) << "the same request";
    // The data comes low byte first: 500 of 1000 lux at 12 bits is 2048 counts, hex 0800, sent as
    // 00 08. Both pairs of boxes keep that order.
    EXPECT_EQ(lines("IN 130"), (Lines{"IN 130 02 00 08", "IN 130 02 00 08"}));
    EXPECT_EQ(w.txtRegRd[4]->text(), "00");
    EXPECT_EQ(w.txtRegRd[5]->text(), "08");
    EXPECT_EQ(w.txtRegRd[6]->text(), "00");
    EXPECT_EQ(w.txtRegRd[7]->text(), "08");

    clearTrace();
    w.cmdSetControl->click();
    EXPECT_EQ(requests(), (Lines{"OUT 2 01 89 00"}));
    EXPECT_EQ(w.txtRegRd[0]->text(), "84");
    // The command read-back asks for one byte and leaves that count in the shared state, so a
    // later two-byte data read must set its own.
    EXPECT_EQ(lnk::Shared().ReadCount, 1);
    EXPECT_NE(w.ShpInd[4]->fillColorIndex(), 12);
}

}  // namespace
}  // namespace t120test
