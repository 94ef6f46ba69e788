// The option controls of the TSR63118 window and of the TSR63111 window built from the same
// design, clicked as a user would in the developer view: the register bytes that reach the chip
// and the settings derived from each choice.
#include <functional>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "plot/modwaveform_als.h"

using panels::PanelStateRec;
using panels::mf::MultiFunctionWindow;

namespace {

class Tsr63118Options : public paneltest::MfWindowFixture {};
// The choices only the reference pair's layout offers (every operation, "External", "Auto", the
// cover glass).
class ReferenceOptions : public paneltest::MfWindowFixture {};

// The offset label where the window has the offset feature; no label at all where it has not.
void expectOffset(const MultiFunctionWindow& w, const char* text) {
    if (w.Chip().proxOffset) {
        EXPECT_EQ(w.lblOffset->text(), text);
    } else {
        EXPECT_EQ(w.lblOffset, nullptr);
    }
}

struct OptionCase {
    const char* what;
    // Brings a freshly loaded window to where the case starts; without it the case follows on
    // from the one before it.
    std::function<void(MultiFunctionWindow&)> start;
    std::function<void(MultiFunctionWindow&)> act;
    uint8_t reg0, reg1;
    int reg8;  // -1: not looked at
    std::function<void(MultiFunctionWindow&, const PanelStateRec&)> check;
};

// A case with a start begins on a freshly loaded window in the developer view, so a fault shows
// in its own case; the short runs of follow-ups share one.
TEST_P(ReferenceOptions, EachChoiceWritesItsBitsAndSetsItsSettings) {
    const auto fresh = [](auto&) {};
    // Persistence 8, external timing and "Time Base" over "Power Down".
    const auto timeBase = [](auto& w) {
        w.optINTP[2]->click();
        w.OptExtTime[1]->click();
        w.OptMeasMode[1]->click();
    };
    // "Prox-IR" in internal timing, persistence 8.
    const auto proxIr = [](auto& w) {
        w.optINTP[2]->click();
        w.OptMeasure[4]->click();
    };
    // The same at DC, 100 mA and 8 bits.
    const auto proxIr8Bits = [&](auto& w) {
        proxIr(w);
        w.OptMFreq[0]->click();
        w.OptPSrc[0]->click();
        w.OptITime[2]->click();
    };

    const std::vector<OptionCase> cases = {
        {"persistence 16", fresh, [](auto& w) { w.optINTP[3]->click(); }, 0x03, 0x64, 0xAA, nullptr},
        {"external timing", nullptr, [](auto& w) { w.OptExtTime[1]->click(); }, 0x13, 0x64, -1,
         [](auto& w, auto& P) {
             EXPECT_TRUE(P.ExternalTiming);
             EXPECT_FALSE(P.InternalTiming);
             EXPECT_TRUE(w.OptMeasMode[1]->isEnabled());
             EXPECT_FALSE(w.ChkEOC1[0]->isHidden());
         }},
        {"time base", nullptr, [](auto& w) { w.OptMeasMode[1]->click(); }, 0x1B, 0x64, -1,
         [](auto& w, auto& P) {
             EXPECT_TRUE(P.TimeBaseReadout);
             EXPECT_FALSE(P.AdcReadout);
             EXPECT_TRUE(w.cmdReadTB->isEnabled());
             EXPECT_FALSE(w.cmdRead_ADC->isEnabled());
             EXPECT_EQ(w.Label3_0->text(), "Time Base");
             EXPECT_EQ(w.OptGraph[0]->text(), "TB Count");
         }},
        // The operation mask keeps bits 4:1; scheme 1 sets bit 0.
        {"prox once", nullptr, [](auto& w) { w.OptMeasure[3]->click(); }, 0x7B, 0xE4, 0x00,
         [](auto& w, auto& P) {
             EXPECT_TRUE(P.ProxMode);
             EXPECT_EQ(P.ProxScheme, 1);
             EXPECT_FALSE(P.ThresholdUnsigned);
             EXPECT_EQ(P.ThresholdMin, -100);
             EXPECT_EQ(P.ThresholdMax, 2048);
             EXPECT_EQ(w.lblIlimitsformat[0]->text(), "2s Complement");
             EXPECT_EQ(w.lblIlimitsformat[2]->text(), "2048 Max");
             EXPECT_EQ(w.lblIlimitsformat[3]->text(), "-100 Min");
             EXPECT_TRUE(w.OptIRMode.Value(1));
             EXPECT_FALSE(w.OptIRMode[0]->isEnabled());
             EXPECT_EQ(w.Frame3->title(), "Read Prox. Once");
             // A resolution handler ran: back to the ADC readout although "Time Base" stays.
             EXPECT_TRUE(P.AdcReadout);
             EXPECT_TRUE(w.OptMeasMode.Value(1));
         }},
        // Persistence 16 lost its low bit to the mask: the chip now counts 8.
        {"als once", nullptr, [](auto& w) { w.OptMeasure[1]->click(); }, 0x3A, 0x64, 0x00,
         [](auto& w, auto& P) {
             EXPECT_TRUE(P.LuxMode);
             EXPECT_TRUE(P.OnceMode);
             EXPECT_EQ(P.ProxScheme, 0);
             EXPECT_EQ(P.ThresholdMax, 4096);
             EXPECT_EQ(w.Chart->txtScale->text(), "1000");
             EXPECT_EQ(w.Label16->text(), "Lux Reading");
             EXPECT_EQ(P.UnitLabel, "Lux");
             EXPECT_EQ(P.UnitLabel2, "AD Cnt");
             EXPECT_FALSE(w.txtADCRaw->isHidden());
             EXPECT_TRUE(w.optINTP.Value(3));
         }},
        {"prox cont, revision A", timeBase,
         [](auto& w) {
             lnk::Shared().ChipRevision = "A";
             w.OptMeasure[7]->click();
         },
         0xFB, 0xE4, 0x01,
         [](auto& w, auto& P) {
             EXPECT_FALSE(P.OnceMode);
             EXPECT_EQ(w.Label9_0->text(), "Delay Between Samples");
             EXPECT_EQ(w.Frame3->title(), "Prox Continuous");
         }},
        // The same operation code as prox once, but scheme 0 and no bit 0.
        {"prox-ir, revision B", nullptr,
         [](auto& w) {
             lnk::Shared().ChipRevision = "B";
             w.OptMeasure[4]->click();
         },
         0x7A, 0x64, 0x00,
         [](auto& w, auto& P) {
             EXPECT_TRUE(P.ProxIrMode);
             EXPECT_FALSE(P.ProxMode);
             EXPECT_TRUE(w.fraINT->isHidden());
             EXPECT_FALSE(w.Frame10->isHidden());
             EXPECT_FALSE(w.Frame9->isHidden());
             EXPECT_EQ(w.Label16->text(), "Prox-IR");
         }},
        // Internal timing takes "ADC" with it.
        {"internal timing", nullptr, [](auto& w) { w.OptExtTime[0]->click(); }, 0x62, 0x64, -1,
         [](auto& w, auto& P) {
             EXPECT_FALSE(P.ExternalTiming);
             EXPECT_TRUE(w.OptMeasMode.Value(0));
             EXPECT_FALSE(w.OptMeasMode[1]->isEnabled());
             EXPECT_TRUE(w.ChkEOC1[0]->isHidden());
         }},
        {"25 mA", proxIr, [](auto& w) { w.OptPSrc[2]->click(); }, 0x62, 0x54, -1,
         [](auto& w, auto& P) {
             EXPECT_EQ(P.IrdrIndex, 2);
             expectOffset(w, "60");
         }},
        {"DC", nullptr, [](auto& w) { w.OptMFreq[0]->click(); }, 0x62, 0x14, -1,
         [](auto& w, auto&) { expectOffset(w, "140"); }},
        {"100 mA", nullptr, [](auto& w) { w.OptPSrc[0]->click(); }, 0x62, 0x34, -1,
         [](auto& w, auto&) { expectOffset(w, "700"); }},
        {"16 bits", nullptr, [](auto& w) { w.OptITime[0]->click(); }, 0x62, 0x30, -1,
         [](auto& w, auto& P) {
             EXPECT_EQ(P.FullScaleCount, 65536);
             EXPECT_EQ(P.AdcBits, 16);
             EXPECT_EQ(P.ThresholdMax, 65536);
             EXPECT_EQ(w.lblIlimitsformat[1]->text(), "16 Bits");
             EXPECT_EQ(w.lblIlimitsformat[2]->text(), "65536 Max");
             EXPECT_EQ(w.Chart->txtInterval->text(), "120");
             EXPECT_EQ(w.txtSampling_Delay->text(), "118");
             expectOffset(w, "0");
         }},
        {"12 bits", nullptr, [](auto& w) { w.OptITime[1]->click(); }, 0x62, 0x34, -1,
         [](auto& w, auto& P) {
             EXPECT_EQ(P.ThresholdMax, 4096);
             EXPECT_EQ(w.Chart->txtInterval->text(), "10");
             EXPECT_EQ(P.ValueLabels2[1], "410");
             EXPECT_EQ(P.ValueLabels2[10], "4100");
         }},
        // 8 bits keeps the 12-bit limits and caption.
        {"8 bits", nullptr, [](auto& w) { w.OptITime[2]->click(); }, 0x62, 0x38, -1,
         [](auto& w, auto& P) {
             EXPECT_EQ(P.FullScaleCount, 256);
             EXPECT_EQ(P.ThresholdMax, 4096);
             EXPECT_EQ(P.ThresholdMin, 0);
             EXPECT_EQ(w.lblIlimitsformat[1]->text(), "12 Bits");
             EXPECT_EQ(w.Chart->txtInterval->text(), "2");
             EXPECT_EQ(w.txtSampling_Delay->text(), "0");
         }},
        {"als cont", proxIr8Bits, [](auto& w) { w.OptMeasure[5]->click(); }, 0xA2, 0x38, 0x00, nullptr},
        {"range 16000", nullptr, [](auto& w) { w.OptGain[2]->click(); }, 0xA2, 0x3A, -1,
         [](auto& w, auto& P) {
             EXPECT_EQ(P.KFactor, 16);
             EXPECT_EQ(P.GainIndex, 2);
             EXPECT_EQ(P.RangeIndex, 2);
             EXPECT_EQ(w.lblKfactor->text(), " 16");
             EXPECT_EQ(w.Chart->txtScale->text(), "16000");
         }},
        {"scheme 1 at 16 bits", nullptr,
         [](auto& w) {
             w.OptITime[0]->click();
             w.OptMeasure[7]->click();
         },
         0xE3, 0xB2, 0x00,
         [](auto& w, auto& P) {
             EXPECT_EQ(P.ThresholdMin, -100);
             EXPECT_EQ(P.ThresholdMax, 32768);
             EXPECT_EQ(w.lblIlimitsformat[2]->text(), "32768 Max");
             EXPECT_EQ(w.lblIlimitsformat[3]->text(), "-100 Min");
             EXPECT_EQ(plot::Waveform().ScaleMin, -100);
             EXPECT_EQ(w.Chart->txtScaleMin->text(), "-100");
         }},
    };

    MultiFunctionWindow* open = nullptr;
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        MultiFunctionWindow& w = caseWindow(open, c.start);
        c.act(w);
        const PanelStateRec& P = panels::PanelState();
        EXPECT_EQ(chip->reg(0) & ~0x04, c.reg0);
        EXPECT_EQ(chip->reg(1), c.reg1);
        EXPECT_EQ(P.RegShadow[0], c.reg0);
        EXPECT_EQ(P.RegShadow[1], c.reg1);
        EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), lnk::Hex2(c.reg0));
        EXPECT_EQ(w.Frame2->txtRegHex[1]->text(), lnk::Hex2(c.reg1));
        if (c.reg8 >= 0) {
            EXPECT_EQ(chip->reg(8), c.reg8);
        }
        EXPECT_TRUE(P.WriteThrough);
        if (c.check) c.check(w, P);
    }
    // The TSR63111 window never consults the offset table.
    EXPECT_EQ(forms::IsLoaded<frmProxOff>(), kind().proxOffset);
}

TEST_P(Tsr63118Options, WhileALoopHoldsTheAdapterOnlyRegisterEightIsWritten) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    // As a collection holds the link.
    frmI2C_General::Default().cmdUSBConnect_Click();
    lnk::Shared().KeepConnected = true;
    lnk::Shared().CollectRunning = true;
    panels::PanelStateRec& P = panels::PanelState();
    clearTrace();

    w.OptGain[1]->click();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(P.RegShadow[1], 0x65);
    EXPECT_EQ(w.Frame2->txtRegHex[1]->text(), "65");
    EXPECT_TRUE(P.PendingControlWrite);
    EXPECT_TRUE(P.PendingCommandWrite);
    EXPECT_TRUE(P.WritePending);
    EXPECT_EQ(chip->reg(1), 0x64);

    P.PendingControlWrite = P.PendingCommandWrite = P.WritePending = false;
    w.OptMeasure[6]->click();  // IR Cont
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 89 08 00"});
    EXPECT_EQ(P.RegShadow[0], 0xC0);
    EXPECT_TRUE(P.PendingCommandWrite);
    EXPECT_TRUE(P.WritePending);
    EXPECT_EQ(chip->reg(0), 0x00);

    // A stop request with no loop running queues as well.
    lnk::Shared().CollectRunning = false;
    lnk::Shared().AbortRequested = true;
    clearTrace();
    w.optINTP[2]->click();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(P.RegShadow[0], 0xC2);
    lnk::Shared().KeepConnected = false;
    frmI2C_General::Default().cmdUSBDisconnect_Click();
}

TEST_P(ReferenceOptions, GainAndDriverAutomaticModesExcludeEachOther) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    const panels::PanelStateRec& P = panels::PanelState();
    clearTrace();

    w.OptIRDRMode[1]->click();
    EXPECT_TRUE(P.AutoIrdr);
    EXPECT_FALSE(w.Frame14->isHidden());
    w.OptGainMode[1]->click();
    EXPECT_TRUE(P.AutoGain);
    EXPECT_FALSE(P.AutoIrdr);
    EXPECT_TRUE(w.OptIRDRMode.Value(0));
    EXPECT_FALSE(w.Frame14->isHidden());
    w.OptGainMode[0]->click();
    EXPECT_FALSE(P.AutoGain);
    EXPECT_TRUE(w.Frame14->isHidden());
    EXPECT_TRUE(requests().empty());
}

TEST_P(Tsr63118Options, CommunicationTestFlipsBothLedsAndJudgesTheReadBack) {
    MultiFunctionWindow& w = openKind();
    auto& gpio = lnk::Shared().GpioState;
    const uint8_t ledsBefore = gpio[3] & 0x03;

    w.OptMode[2]->click();
    EXPECT_EQ(gpio[3] & 0x03, ledsBefore ^ 0x03);
    EXPECT_EQ(w.LblCommTest->text(), "Good");
    EXPECT_FALSE(w.LblCommTest->isHidden());
    EXPECT_FALSE(w.OptMode.Value(2));
    EXPECT_EQ(panels::PanelState().LastReadStatus, 2);

    // Without an answering chip the read-back status is 0.
    backend->board()->setNak(0x44, true);
    w.OptMode[2]->click();
    EXPECT_EQ(gpio[3] & 0x03, ledsBefore);
    EXPECT_EQ(w.LblCommTest->text(), "Fail");
}

TEST_P(ReferenceOptions, CoverModeSelectsAlsContinuousAndTheCoverFrame) {
    MultiFunctionWindow& w = openKind();
    const panels::PanelStateRec& P = panels::PanelState();
    w.ChkCover->click();
    EXPECT_TRUE(P.CoverGlassMode);
    EXPECT_FALSE(P.LuxMode);
    EXPECT_FALSE(P.OnceMode);
    EXPECT_TRUE(w.OptMeasure.Value(5));
    EXPECT_EQ(chip->reg(0) & 0xE0, 0xA0);
    EXPECT_FALSE(w.Frame12->isHidden());
    EXPECT_TRUE(w.FrmMeasureDetails->isHidden());
    EXPECT_EQ(w.Label16->text(), "Calc_Lux");
    EXPECT_EQ(P.UnitLabel, "Calc Lux");
    EXPECT_TRUE(w.ChkCover->isEnabled());
    EXPECT_TRUE(w.cmdCollectData->isEnabled());

    w.ChkCover->click();
    EXPECT_FALSE(P.CoverGlassMode);
    EXPECT_TRUE(P.LuxMode);
    EXPECT_TRUE(w.Frame12->isHidden());
    EXPECT_FALSE(w.FrmMeasureDetails->isHidden());
}

LUXBENCH_MF_WINDOWS(Tsr63118Options);
LUXBENCH_MF_WINDOWS_WHERE(ReferenceOptions, IsReferencePair);

}  // namespace
