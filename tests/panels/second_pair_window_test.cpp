// The TSR63121 and TSR63123 windows as a user drives them (their start window rows:
// start_rows_test.cpp): what each view shows, the options' register bytes, the address byte of each request,
// the readings' decode, the thresholds and the interrupt flag and pin through the chip model.
#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "panels/multifunction/frm63118INTR.h"
#include "platform/forms/doevents.h"
#include "plot/modwaveform_als.h"
#include "sim/registerfilechip.h"

using panels::PanelStateRec;
using panels::mf::MultiFunctionWindow;

namespace {

// Lamp colours as fillColorIndex() returns them: lit and dark.
constexpr int kLightRed = 12, kBlack = 0;

// Holds the differences between the two chips in one place, so that a test body can run unchanged
// on either window. The three operation lists are indexes into OptMeasure and must stay in step
// with the layout, because the load test also checks how many options exist.
class SecondPair : public paneltest::MfWindowFixture {
protected:
    // The chip's own address byte as two hex digits, ready to be joined into an expected request
    // such as "00 " + a() + " 01 64".
    std::string a() const { return lnk::Hex2(kind().a).toStdString(); }
    // The operations each view offers, top to bottom, and those the layout does not hold.
    std::vector<int> compactOperations() const {
        // Option 0 is power down, 7 continuous proximity, 5 continuous ALS and 6 continuous IR.
        // The proximity and ALS entries are what sets the two windows apart.
        return is21() ? std::vector<int>{0, 7, 6} : std::vector<int>{0, 5, 6};
    }
    std::vector<int> developerOperations() const {
        return is21() ? std::vector<int>{3, 2} : std::vector<int>{1, 2};
    }
    std::vector<int> missingOperations() const {
        return is21() ? std::vector<int>{1, 5} : std::vector<int>{3, 4, 7};
    }
};

TEST_P(SecondPair, LoadLeavesItsCaptionIntervalCountsAndReducedOperations) {
    for (const char* revision : {"A", "B"}) {
        SCOPED_TRACE(revision);
        MultiFunctionWindow& w = openKind(QString::fromLatin1(revision));
        const PanelStateRec& P = panels::PanelState();
        EXPECT_EQ(w.windowTitle(), kind().loadCaption + revision);
        EXPECT_EQ(w.Chart->txtInterval->text(), "10");
        // The stored interval is 2 below the one shown, 10 - 2 = 8. The option cases show the same
        // difference in the delay box: 120 gives 118, and 2 gives 0.
        EXPECT_EQ(P.SampleIntervalMs, 8);
        EXPECT_EQ(lnk::Shared().ReadCount, 1);
        EXPECT_EQ(w.lblIlimitsformat[2]->text(), "4096 Max");
        // The device list shows the 7-bit address 44. Shifted left by one it is 88 for writing,
        // and with the read bit set it is 89.
        EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x88);
        EXPECT_EQ(lnk::Shared().I2cReadAddr, 0x89);
        EXPECT_EQ(P.KFactor, 1);
        EXPECT_TRUE(w.OptMeasure.Value(0));
        for (int i : compactOperations()) EXPECT_FALSE(w.OptMeasure[i]->isHidden()) << i;
        for (int i : developerOperations()) EXPECT_TRUE(w.OptMeasure[i]->isHidden()) << i;
        for (int i : missingOperations()) EXPECT_FALSE(w.OptMeasure.Exists(i)) << i;
        // The TSR63121 has three reduced operations, two developer ones and option 4, which exists
        // but stays hidden: six. The TSR63123 has three and two: five.
        EXPECT_EQ(w.OptMeasure.Indexes().size(), is21() ? 6u : 5u);
        if (is21()) {
            EXPECT_TRUE(w.OptMeasure[4]->isHidden());
        }
        EXPECT_EQ(w.LstDeviceSel->item(0)->text(), kind().chip + " ADR-44");
        // The window and the shared record belong to this pass. Both resets come last, so that
        // revision B loads from a clean start and not from what revision A left.
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_P(SecondPair, EachViewShowsAndHidesItsSets) {
    MultiFunctionWindow& w = openKind();
    // Three lists cover the views: widgets for the developer view alone, widgets for both views,
    // and widgets for neither. A widget added to the window belongs in one of them, or its
    // visibility goes unchecked.
    std::vector<QWidget*> developerOnly = {w.Frame2,      w.Frame3,        w.Frame4,        w.Frame5,
                                           w.Frame8,      w.Frame9,        w.Frame10,       w.Frame11,
                                           w.frmTimeBase, w.frmDataRecord, w.FrmDevice,     w.OptITime[2],
                                           w.OptITime[3], w.cmdProx_IR,    w.cmdSync,       w.cmdReadTB,
                                           w.cmdRead_ADC, w.cmdRead_All,   w.cmdSetControl, w.cmdSetCommand};
    for (int i : developerOperations()) developerOnly.push_back(w.OptMeasure[i]);
    const std::vector<QWidget*> both = {w.Frame1, w.frmMeasure, w.OptITime[0], w.OptITime[1], w.frmadccontrol,
                                        w.fraINT, w.frmMode, w.Picture2, w.cmdCollectData, w.Command4,
                                        w.Label13,
                                        // the chart's three buttons, "Clear" among them
                                        w.Chart->cmdScale, w.Chart->cmdAutoScale, w.cmdClearHist};
    // Hidden in both views: kept so by the views, or by the stored layout.
    std::vector<QWidget*> never = {w.cmdIntr1,
                                   w.txtReading2,
                                   w.txtReading3,
                                   w.Label17,
                                   w.Frame13,
                                   w.Frame15,
                                   w.Frame14,
                                   w.lblKfactor,
                                   w.frmGraph,
                                   w.cmdAbort,
                                   w.Chart->cmdSaveScreen,
                                   w.Chart->cmdRestoreScreen,
                                   w.Chart->cmdDrawTrace,
                                   w.Chart->chkAutoAuto,
                                   w.Chart->cmdWaveformINit};
    // Registers 2 and 3 hold the data bytes, low then high, so their rows offer no value box,
    // write button or write lamp in either view.
    for (int r : {2, 3})
        never.insert(never.end(), {w.Frame2->txtRegHex[r], w.Frame2->cmdWrtReg[r], w.Frame2->ShpIndwr[r]});
    // Option 4 is in the TSR63121 layout but is not offered, unlike the missing operations, for
    // which no widget exists.
    if (is21()) never.push_back(w.OptMeasure[4]);
    auto expectView = [&](bool developer) {
        SCOPED_TRACE(developer ? "developer view" : "reduced view");
        // The flag runs opposite to its name: it is true while the reduced view shows and false
        // while the developer view shows.
        EXPECT_EQ(panels::PanelState().DeveloperView, !developer);
        for (QWidget* c : developerOnly)
            EXPECT_EQ(c->isHidden(), !developer) << c->objectName().toStdString();
        // isVisibleTo() also fails when a parent inside the window is hidden, which isHidden()
        // would not tell, and it works whether or not the window itself is on screen.
        for (QWidget* c : both) EXPECT_TRUE(c->isVisibleTo(&w)) << c->objectName().toStdString();
        for (QWidget* c : never) EXPECT_TRUE(c->isHidden()) << c->objectName().toStdString();
        for (QWidget* c : {static_cast<QWidget*>(w.OptExtTime[1]), static_cast<QWidget*>(w.OptGainMode[1]),
                           static_cast<QWidget*>(w.OptIRDRMode[1]), static_cast<QWidget*>(w.OptTimeBase[0]),
                           static_cast<QWidget*>(w.OptTimeBase[1])})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        // "Time Base" stays selectable: nothing runs the internal branch that disables it.
        EXPECT_TRUE(w.OptMeasMode[1]->isEnabled());
    };
    // The window loads in the reduced view. An operation is chosen before the two toggles, so that
    // the last checks can tell whether switching views disturbs the choice or its register byte.
    expectView(false);
    w.OptMeasure[6]->click();
    w.Label13_DblClick();
    expectView(true);
    w.Label13_DblClick();
    expectView(false);
    // The switch keeps the choices.
    EXPECT_TRUE(w.OptMeasure.Value(6));
    // C0 is the IR operation in the top three bits (110) with internal timing. In external timing
    // the same choice gives D0, since bit 4 is then set.
    EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), "C0");

    // No cover-glass feature, no offset feature.
    for (const char* name : {"ChkCover", "Frame12", "cmdALS_IR", "frmProxOffset", "lblOffset"})
        EXPECT_EQ(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

// What the layout draws: the read-back boxes' text until read, the two reading captions, the
// threshold, pin and status rows inside the persistence frame with their captions, three
// statistics rows, and the sync delay in the loop frame.
TEST_P(SecondPair, TheLayoutDrawsItsCaptionsAndFrames) {
    MultiFunctionWindow& w = openKind();
    // The load reads registers 0, 1 and the thresholds back; the others show the layout's text.
    for (int r : {2, 3, 8}) EXPECT_EQ(w.Frame2->txtRegRd[r]->text(), "XX") << r;
    // Read back from the chip by the load, unlike the "XX" boxes, which still hold the layout's
    // own text.
    EXPECT_EQ(w.Frame2->txtRegRd[0]->text(), "00");
    EXPECT_EQ(w.Label16->text(), "ADC Reading");
    EXPECT_EQ(w.Label36->text(), "ADC Reading");
    ASSERT_NE(w.Label15, nullptr);
    EXPECT_EQ(w.Label15->text(), "Interrupt Limits");
    EXPECT_EQ(w.Label38[0]->text(), "Upper ");
    EXPECT_EQ(w.Label38[1]->text(), "Lower ");
    EXPECT_EQ(w.fraINT->title(), "Interrupt Persistance");
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.txtIHigh, w.txtILow, w.Label15, w.Label38[0], w.Label38[1], w.cmdReadILimits, w.cmdWrtILimits,
             w.cmdSampleInterrupt, w.cmdSampleIIIntr, w.ChkSampleInt, w.ShpINTexternal, w.ShpINt,
             w.Frame2->ShpIndrd[9], w.Frame2->ShpIndrd[10], w.lblIlimitsformat[0], w.optINTP[0]})
        EXPECT_TRUE(w.fraINT->isAncestorOf(c)) << c->objectName().toStdString();
    // There is no separate limits frame in this layout. The threshold controls checked above sit
    // in the persistence frame, so code shared with other windows must accept a null pointer here.
    EXPECT_EQ(w.fraLimits, nullptr);
    // "Status" stands beside the register 0 read lamp.
    const QLabel* status = nullptr;
    // The label has no member of its own, so it is found by its text among the frame's children.
    for (QLabel* l : w.fraINT->findChildren<QLabel*>())
        if (l->text() == QLatin1String("Status")) status = l;
    ASSERT_NE(status, nullptr);
    // geometry() is relative to the parent, so the label and the lamp compare directly only while
    // both have the same parent. The tolerances are under 6 pixels between their centre heights
    // and under 20 between the lamp's right edge and the label's left.
    const QRect lamp = w.Frame2->ShpIndrd[10]->geometry();
    EXPECT_LT(std::abs(status->geometry().center().y() - lamp.center().y()), 6);
    EXPECT_LT(std::abs(status->geometry().left() - lamp.right()), 20);
    // Three rows of statistics, none for the interrupt limits.
    EXPECT_FALSE(w.txtADMax.Exists(6));
    EXPECT_FALSE(w.txtADMax.Exists(7));
    // Searches the whole window, so the caption may not turn up in some other frame either.
    for (QLabel* l : w.findChildren<QLabel*>()) EXPECT_NE(l->text(), "Intr High Low:");
    EXPECT_TRUE(w.Frame3->isAncestorOf(w.ChkEOC1[0]));
    EXPECT_TRUE(w.Frame3->isAncestorOf(w.txtSync1Delay[0]));
    // The view toggle at the window's top-left corner, in both views.
    for (int view = 0; view < 2; ++view) {
        // The first pass toggles to the developer view and the second back to the reduced one, so
        // both are measured.
        w.Label13_DblClick();
        // Qt posts layout requests instead of carrying them out at once. Delivering them here
        // makes the positions below those of the new view and not of the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QPoint at = w.Label13->mapTo(&w, QPoint(0, 0));
        EXPECT_LT(at.x(), 12);
        EXPECT_LT(at.y(), 12);
        EXPECT_LT(at.y(), w.Frame1->mapTo(&w, QPoint(0, 0)).y());
    }
}

// One choice and what must follow from it. The start, if there is one, runs first, then the act,
// then the register comparison, then the optional check of settings and captions.
struct OptionCase {
    const char* what;
    const char* only;  // the chip the case belongs to, or null for both
    // Brings a freshly loaded window to where the case starts; without it the case follows on
    // from the one before it.
    std::function<void(MultiFunctionWindow&)> start;
    std::function<void(MultiFunctionWindow&)> act;
    // Only reg8 honours the -1. The other two are compared in every case, so they need a real byte
    // even when the choice leaves them alone.
    int reg0, reg1, reg8;  // -1: not looked at
    std::function<void(MultiFunctionWindow&, const PanelStateRec&)> check;
};

// A case with a start begins on a freshly loaded window in the developer view, so a fault shows
// in its own case; the short runs of follow-ups share one.
TEST_P(SecondPair, EachChoiceWritesItsBitsAndSetsItsSettings) {
    // Does nothing, yet it is not null, and that is what asks for a freshly loaded window with no
    // further preparation.
    const auto fresh = [](auto&) {};
    // External timing with its "Power Down" operation, typed into the register box.
    const auto external = [](auto& w) { typeAndEnter(w.Frame2->txtRegHex[0], "10"); };
    // "IR Cont" in external timing.
    const auto irCont = [](auto& w) {
        // The order matters: typing 10 sets bit 4 for external timing and leaves the window in
        // power down, and the click then adds the operation, giving D0. Cases that start here
        // therefore expect D0 unless they change register 0 themselves.
        typeAndEnter(w.Frame2->txtRegHex[0], "10");
        w.OptMeasure[6]->click();
    };

    // How the bytes add up. In register 0 the operation takes bits 7:5, the time base bit 3 and
    // the persistence bits 1:0. In register 1 the proximity scheme takes bit 7, the modulation bit
    // 6, the current bits 5:4, the resolution bits 3:2 and the range bits 1:0. The usual 64 is
    // thus scheme 0, 327.7, 50 mA, 12 bits and range 1000.
    const std::vector<OptionCase> cases = {
        {"register 0 from its box", nullptr, fresh,
         [](auto& w) { typeAndEnter(w.Frame2->txtRegHex[0], "13"); }, 0x13, 0x64, 0xAA,
         [](auto&, auto& P) { EXPECT_TRUE(P.OnceMode); }},
        {"IR Cont over 13", nullptr, nullptr, [](auto& w) { w.OptMeasure[6]->click(); }, 0xD2, 0x64, 0x00,
         [](auto& w, auto& P) {
             // 13 keeps its bits 4:1, which is 12, and the operation adds C0: D2. OnceMode is
             // false for the continuous operations and true for the single ones and power down.
             EXPECT_FALSE(P.OnceMode);
             EXPECT_EQ(w.Frame3->title(), "IR Continuous");
             EXPECT_EQ(w.Label9_0->text(), "Delay Between Samples");
             EXPECT_EQ(P.UnitLabel, "IR Cnt");
             EXPECT_EQ(P.UnitLabel2, "IR Cnt");
             EXPECT_EQ(w.Label16->text(), "ADC Reading");
         }},
        {"persistence 4", nullptr, nullptr, [](auto& w) { w.optINTP[1]->click(); }, 0xD1, 0x64, -1, nullptr},
        // The operation keeps bits 4:1 only: persistence "4" is gone while its option stays.
        {"power down", nullptr, nullptr, [](auto& w) { w.OptMeasure[0]->click(); }, 0x10, 0x64, 0x00,
         [](auto& w, auto& P) {
             // D1 keeps bits 4:1, which is 10, and power down adds nothing. The low two bits are
             // now 00 although the option button still shows "4", so the button alone does not
             // tell what the chip holds.
             EXPECT_TRUE(P.OnceMode);
             EXPECT_EQ(w.Label9_0->text(), "Delay Command to Sample");
             EXPECT_EQ(w.Frame3->title(), "No Measurement:Power Down");
             EXPECT_TRUE(w.optINTP.Value(1));
         }},
        {"IR Cont", nullptr, external, [](auto& w) { w.OptMeasure[6]->click(); }, 0xD0, 0x64, 0x00, nullptr},
        {"time base", nullptr, nullptr, [](auto& w) { w.OptMeasMode[1]->click(); }, 0xD8, 0x64, -1,
         [](auto& w, auto& P) {
             // Bit 3 turns D0 into D8. The two readout flags swap together with the two read
             // buttons, so just the button that matches the readout can be pressed.
             EXPECT_TRUE(P.TimeBaseReadout);
             EXPECT_FALSE(P.AdcReadout);
             EXPECT_EQ(w.Label3_0->text(), "Time Base");
             EXPECT_EQ(w.OptGraph[0]->text(), "TB Count");
             EXPECT_TRUE(w.cmdReadTB->isEnabled());
             EXPECT_FALSE(w.cmdRead_ADC->isEnabled());
         }},
        {"ADC", nullptr, nullptr, [](auto& w) { w.OptMeasMode[0]->click(); }, 0xD0, 0x64, -1,
         [](auto& w, auto& P) {
             EXPECT_TRUE(P.AdcReadout);
             EXPECT_EQ(w.Label3_0->text(), "ADC");
             EXPECT_TRUE(w.cmdRead_ADC->isEnabled());
         }},
        {"16 bits", nullptr, irCont, [](auto& w) { w.OptITime[0]->click(); }, 0xD0, 0x60, -1,
         [](auto& w, auto& P) {
             // The option's index goes into bits 3:2 of register 1: 0 gives 60, 1 gives 64 and 2
             // gives 68. At 16 bits the count and the threshold limit both become 65536, and the
             // interval grows to 120 with a delay of 118.
             EXPECT_EQ(P.FullScaleCount, 65536);
             EXPECT_EQ(P.ThresholdMax, 65536);
             EXPECT_EQ(w.lblIlimitsformat[1]->text(), "16 Bits");
             EXPECT_EQ(w.lblIlimitsformat[2]->text(), "65536 Max");
             EXPECT_EQ(w.lblIlimitsformat[3]->text(), "0 Min");
             EXPECT_EQ(w.Chart->txtInterval->text(), "120");
             EXPECT_EQ(w.txtSampling_Delay->text(), "118");
             EXPECT_EQ(w.Chart->txtScale2->text(), "65536");
         }},
        {"12 bits", nullptr, nullptr, [](auto& w) { w.OptITime[1]->click(); }, 0xD0, 0x64, -1, nullptr},
        // 8 bits keeps the 12-bit limits and caption.
        {"8 bits", nullptr, nullptr, [](auto& w) { w.OptITime[2]->click(); }, 0xD0, 0x68, -1,
         [](auto& w, auto& P) {
             // The full count drops to 256 while the threshold limit stays at 4096, so the two
             // must not be taken for the same number. The delay ends at 0, which is the interval
             // of 2 less 2.
             EXPECT_EQ(P.FullScaleCount, 256);
             EXPECT_EQ(P.ThresholdMax, 4096);
             EXPECT_EQ(w.lblIlimitsformat[1]->text(), "12 Bits");
             EXPECT_EQ(w.Chart->txtInterval->text(), "2");
             EXPECT_EQ(w.txtSampling_Delay->text(), "0");
         }},
        {"12 bits again", nullptr, nullptr, [](auto& w) { w.OptITime[1]->click(); }, 0xD0, 0x64, -1, nullptr},
        {"64000", nullptr, irCont, [](auto& w) { w.OptGain[3]->click(); }, 0xD0, 0x67, -1,
         [](auto& w, auto& P) {
             // The index 3 goes into the low two bits, 64 + 3 = 67. The factor stays 1 whatever
             // the range, and its text has a leading blank where a minus sign would stand.
             EXPECT_EQ(P.KFactor, 1);
             EXPECT_EQ(w.lblKfactor->text(), " 1");
             EXPECT_EQ(P.GainIndex, 3);
             EXPECT_EQ(P.RangeIndex, 3);
         }},
        {"1000", nullptr, nullptr, [](auto& w) { w.OptGain[0]->click(); }, 0xD0, 0x64, -1, nullptr},
        {"12.5 mA", nullptr, irCont, [](auto& w) { w.OptPSrc[3]->click(); }, 0xD0, 0x44, -1,
         [](auto&, auto& P) { EXPECT_EQ(P.IrdrIndex, 3); }},
        {"100 mA", nullptr, nullptr, [](auto& w) { w.OptPSrc[0]->click(); }, 0xD0, 0x74, -1,
         [](auto&, auto& P) { EXPECT_EQ(P.IrdrIndex, 0); }},
        {"50 mA", nullptr, nullptr, [](auto& w) { w.OptPSrc[1]->click(); }, 0xD0, 0x64, -1, nullptr},
        {"DC", nullptr, irCont, [](auto& w) { w.OptMFreq[0]->click(); }, 0xD0, 0x24, -1, nullptr},
        {"327.7", nullptr, nullptr, [](auto& w) { w.OptMFreq[3]->click(); }, 0xD0, 0x64, -1, nullptr},
        // The scheme-0 handler's own texts (every operation change's replay writes the limits
        // over them).
        {"scheme 0 handler", "TSR63121", irCont, [](auto& w) { w.OptIRMode_Click(0); }, 0xD0, 0x64, -1,
         [](auto& w, auto& P) {
             // The handler is called directly, without the replay of an operation change, so that
             // its own "0000" is still there to be seen.
             EXPECT_EQ(P.ProxScheme, 0);
             EXPECT_EQ(w.Chart->txtScaleMin->text(), "0000");
             EXPECT_EQ(w.Chart->txtScaleMin2->text(), "0000");
         }},
        {"scheme 0 handler", "TSR63123", irCont, [](auto& w) { w.OptIRMode_Click(0); }, 0xD0, 0x64, -1,
         [](auto& w, auto& P) {
             // Same handler and same register bytes as on the other chip, but the second lower-end
             // text is a single "0" here.
             EXPECT_EQ(P.ProxScheme, 0);
             EXPECT_EQ(w.Chart->txtScaleMin->text(), "0000");
             EXPECT_EQ(w.Chart->txtScaleMin2->text(), "0");
         }},
        {"prox cont, revision A", "TSR63121", irCont,
         [](auto& w) {
             // The revision is changed in the shared state just before the click, because the
             // choice of operation depends on it: revision A puts 01 in register 8 and revision B
             // puts 00, with the same bytes in registers 0 and 1.
             lnk::Shared().ChipRevision = "A";
             w.OptMeasure[7]->click();
         },
         0xF1, 0xE4, 0x01,
         [](auto& w, auto& P) {
             // Signed counts at 12 bits reach half of 4096, hence 2048 at the top, while the lower
             // end is the fixed -100 for the chart and the thresholds alike. The 1 at the end of
             // F1 is the same pattern as persistence "4" above.
             EXPECT_TRUE(P.ProxMode);
             EXPECT_EQ(P.ProxScheme, 1);
             EXPECT_TRUE(w.OptIRMode.Value(1));
             EXPECT_FALSE(w.OptIRMode[0]->isEnabled());
             EXPECT_EQ(w.lblIlimitsformat[0]->text(), "2s Complement");
             EXPECT_EQ(w.Chart->txtScale->text(), "2048");
             EXPECT_EQ(w.Chart->txtScale2->text(), "2048");
             EXPECT_EQ(w.Chart->txtScaleMin->text(), "-100");
             EXPECT_EQ(w.Chart->txtScaleMin2->text(), "-100");
             EXPECT_EQ(plot::Waveform().ScaleMin, -100);
             EXPECT_EQ(P.ThresholdMin, -100);
             EXPECT_EQ(P.ThresholdMax, 2048);
             EXPECT_EQ(P.UnitLabel, "Prox-IR Cnt");
             EXPECT_EQ(w.Frame3->title(), "Prox Continuous");
         }},
        {"IR Cont, back to scheme 0", "TSR63121", nullptr, [](auto& w) { w.OptMeasure[6]->click(); }, 0xD0,
         0x64, 0x00,
         [](auto& w, auto& P) {
             // Leaving proximity undoes what it set: F1 keeps only 10 of its low bits and becomes
             // D0, bit 7 of register 1 falls (E4 to 64), and register 8 returns from 01 to 00.
             EXPECT_EQ(P.ProxScheme, 0);
             EXPECT_EQ(w.lblIlimitsformat[0]->text(), "Single Polarity");
         }},
        {"prox cont, revision B", "TSR63121", nullptr,
         [](auto& w) {
             // No new window is opened, so the revision is changed on the one that the cases
             // before it used.
             lnk::Shared().ChipRevision = "B";
             w.OptMeasure[7]->click();
         },
         0xF1, 0xE4, 0x00, nullptr},
        {"prox once", "TSR63121", nullptr, [](auto& w) { w.OptMeasure[3]->click(); }, 0x71, 0xE4, 0x00,
         [](auto& w, auto& P) {
             // Bit 7 of register 0 tells continuous from single: F1 becomes 71 with the other bits
             // unchanged.
             EXPECT_TRUE(P.OnceMode);
             EXPECT_EQ(w.Frame3->title(), "Read Prox. Once");
         }},
        {"ALS Cont.", "TSR63123", irCont, [](auto& w) { w.OptMeasure[5]->click(); }, 0xB0, 0x64, 0x00,
         [](auto& w, auto& P) {
             // Light is the one kind of operation where the two unit labels differ: lux on one
             // side, raw counts on the other, with the raw count box shown beside the lux reading.
             // The scale of 1000 is the selected range.
             EXPECT_TRUE(P.LuxMode);
             EXPECT_FALSE(P.OnceMode);
             EXPECT_EQ(w.Chart->txtScale->text(), "1000");
             EXPECT_EQ(w.Label16->text(), "Lux Reading");
             EXPECT_EQ(w.OptGraph[0]->text(), "Lux Count");
             EXPECT_EQ(P.UnitLabel, "Lux");
             EXPECT_EQ(P.UnitLabel2, "AD Cnt");
             EXPECT_FALSE(w.txtADCRaw->isHidden());
             EXPECT_EQ(w.Frame3->title(), "ALS Continuous");
         }},
        {"64000 in a light operation", "TSR63123", nullptr, [](auto& w) { w.OptGain[3]->click(); }, 0xB0,
         0x67, -1,
         [](auto& w, auto& P) {
             // In a light operation the chart's scale follows the range, from 1000 to 64000.
             EXPECT_EQ(w.Chart->txtScale->text(), "64000");
             EXPECT_EQ(P.KFactor, 1);
             EXPECT_EQ(w.lblKfactor->text(), " 1");
         }},
        {"ALS once", "TSR63123", nullptr, [](auto& w) { w.OptMeasure[1]->click(); }, 0x30, 0x67, 0x00,
         [](auto& w, auto& P) {
             // B0 loses bit 7 and becomes 30. Register 1 keeps the 67 of the case before, so
             // changing between the light operations does not reset the range.
             EXPECT_TRUE(P.LuxMode);
             EXPECT_TRUE(P.OnceMode);
             EXPECT_EQ(w.Frame3->title(), "Read ALS Once ");
         }},
    };

    // Remembers the window from one case to the next, so that a case without a start can go on
    // with it.
    MultiFunctionWindow* open = nullptr;
    for (const OptionCase& c : cases) {
        // Skipped cases change nothing, so a follow-up starts from the last case that ran for this
        // chip. It needs the same chip restriction as the case it builds on.
        if (c.only && kind().chip != c.only) continue;
        SCOPED_TRACE(c.what);
        MultiFunctionWindow& w = caseWindow(open, c.start);
        c.act(w);
        const PanelStateRec& P = panels::PanelState();
        // Bit 2 is the interrupt flag, which the chip may raise by itself at any time, so it is
        // masked out here. The shadow and the box below are compared without a mask: they must
        // hold what was written, never the flag.
        EXPECT_EQ(chip->reg(0) & ~0x04, c.reg0);
        EXPECT_EQ(chip->reg(1), c.reg1);
        EXPECT_EQ(P.RegShadow[0], c.reg0);
        EXPECT_EQ(P.RegShadow[1], c.reg1);
        EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), lnk::Hex2(c.reg0));
        EXPECT_EQ(w.Frame2->txtRegHex[1]->text(), lnk::Hex2(c.reg1));
        if (c.reg8 >= 0) {
            EXPECT_EQ(chip->reg(8), c.reg8);
        }
        // Later register edits depend on this flag, so a choice must not leave it off.
        EXPECT_TRUE(P.WriteThrough);
        if (c.check) c.check(w, P);
    }
}

TEST_P(SecondPair, AnOperationTheLayoutLacksIsNeverChosen) {
    MultiFunctionWindow& w = openKind();
    // A copy, not a reference, so that it still holds the old byte after the handler has run.
    const uint8_t before = panels::PanelState().RegShadow[0];
    for (int i : missingOperations()) {
        SCOPED_TRACE(i);
        clearTrace();
        EXPECT_FALSE(w.OptMeasure.setValue(i, true));
        // The second way in: the handler is called with the index directly, past the refusal of
        // setValue(). It must send nothing, leave the shadow byte alone and keep power down
        // selected.
        w.OptMeasure_Click(i);
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(panels::PanelState().RegShadow[0], before);
        EXPECT_TRUE(w.OptMeasure.Value(0));
    }
}

// Which address byte each request carries: the chip's A for the register 0/1 writes, the sync,
// the paired one-shots and the threshold write; the read address for everything else.
TEST_P(SecondPair, EachRequestCarriesItsAddressByte) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    const std::string A = a();
    // One user action and the requests it must cause, in order. The common "OUT 2 " in front is
    // left out here and added in the loop.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> want;
    };
    // The first byte is the number of bytes to read back, 00 for a write; then come the address
    // byte, the register and any data. "02 89 02" thus reads the two data bytes. Prox-IR is two
    // single measurements, operation 60 and then 40, each followed by such a read. The threshold
    // bytes 64 00 DC 05 are 100 and 1500, low byte first, from register 4 on.
    const std::vector<Step> steps = {
        {"register 0 box",
         [&] { typeAndEnter(w.Frame2->txtRegHex[0], "00"); },
         {"00 " + A + " 00 00", "02 89 00"}},
        {"register 1 box",
         [&] { typeAndEnter(w.Frame2->txtRegHex[1], "64"); },
         {"00 " + A + " 01 64", "02 89 00"}},
        {"register 5 box", [&] { typeAndEnter(w.Frame2->txtRegHex[5], "a5"); }, {"00 89 05 A5"}},
        {"Wr of register 8", [&] { w.Frame2->cmdWrtReg[8]->click(); }, {"00 89 08 00"}},
        {"Send Sync", [&] { w.cmdSync->click(); }, {"00 " + A + " 80"}},
        {"the external-timing trigger",
         [&] {
             // The trigger is wanted in external timing only, so the flag is switched just around
             // the call. If it stayed off, the steps after this one would run in the wrong timing.
             panels::PanelState().InternalTiming = false;
             w.Trig_TSR6310X();
             panels::PanelState().InternalTiming = true;
         },
         {"00 89 80"}},
        {"Test Comm", [&] { w.OptMode[2]->click(); }, {"00 " + A + " 00 00", "02 89 00"}},
        {"threshold Write", [&] { w.cmdWrtILimits->click(); }, {"00 " + A + " 04 64 00 DC 05"}},
        {"Prox-IR",
         [&] { w.cmdProx_IR->click(); },
         {"00 " + A + " 00 60", "02 89 02", "00 " + A + " 00 40", "02 89 02"}},
        {"Rd of register 4", [&] { w.Frame2->cmdRDReg[4]->click(); }, {"01 89 04"}},
        {"Read Regs r0-r1", [&] { w.cmdRead_All->click(); }, {"02 89 00"}},
        {"Read ADC", [&] { w.cmdRead_ADC->click(); }, {"02 89 02"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        clearTrace();
        s.act();
        std::vector<std::string> want;
        for (const std::string& r : s.want) want.push_back("OUT 2 " + r);
        // The whole list is compared, so an extra, missing or reordered request fails the step.
        EXPECT_EQ(requests(), want);
    }
    // Both forms of a write land on the chip alike (register 5 was written twice: by its box, then
    // by the thresholds).
    EXPECT_EQ(chip->reg(1), 0x64);
    // The A5 from the box has given way to 00, the high byte of the low threshold of 100.
    EXPECT_EQ(chip->reg(5), 0x00);
    EXPECT_EQ(chip->reg(6), 0xDC);
}

// The decode of a data read: signed proximity counts in the TSR63121 (scheme 1 at 16 and 12
// bits), unsigned counts in the TSR63123, whatever the scheme.
TEST_P(SecondPair, TheDataReadDecodesItsBytes) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    // A plain set of registers takes the place of the sensor at its address, so the test decides
    // the two data bytes itself and no conversion supplies them. The pointer is kept so that each
    // row can change them.
    auto regs = std::make_shared<sim::RegisterFileChip>();
    backend->board()->mount(0x44, regs);
    struct Row {
        int bits;
        uint8_t high, low;
        const char *hex, *dec, *reading;
    };
    // At 12 bits the number comes from the low twelve bits: FFF is 4095 - 4096 = -1. F7FF shows
    // that the upper four bits are ignored for the value, 7FF = 2047, but still appear in the hex
    // box. Small values are filled up to three hex digits.
    const std::vector<Row> signedRows = {
        {16, 0xFF, 0xFE, "FFFE", "-2", "-2"},        {16, 0x80, 0x00, "8000", "-32768", "-32768"},
        {16, 0x7F, 0xFF, "7FFF", "32767", " 32767"}, {12, 0x0F, 0xFF, "FFF", "-1", "-1"},
        {12, 0x08, 0x00, "800", "-2048", "-2048"},   {12, 0x07, 0xFF, "7FF", "2047", " 2047"},
        {12, 0xF7, 0xFF, "F7FF", "2047", " 2047"},   {12, 0x00, 0x05, "005", "5", " 5"},
    };
    // Without a sign the upper bits count even at 12 bits: 1F00 gives 7936, beyond the 12-bit
    // maximum.
    const std::vector<Row> unsignedRows = {
        {16, 0xFF, 0xFE, "FFFE", "65534", " 65534"},
        {12, 0x1F, 0x00, "1F00", "7936", " 7936"},
        {12, 0x00, 0x05, "005", "5", " 5"},
    };
    // Proximity in scheme 1 where the chip has it, "IR Cont" (the TSR63123 may hold scheme 1 from
    // a register box: still unsigned) where it has not.
    if (is21()) {
        w.OptMeasure[7]->click();
    } else {
        w.OptMeasure[6]->click();
        // Set after the click, since choosing an operation may set the scheme itself.
        panels::PanelState().ProxScheme = 1;
    }
    for (const Row& r : is21() ? signedRows : unsignedRows) {
        SCOPED_TRACE(std::string(r.hex) + " at " + std::to_string(r.bits) + " bits");
        // Changes just the width the decode works with. No resolution option is clicked, so
        // register 1 plays no part.
        panels::PanelState().AdcBits = static_cast<int16_t>(r.bits);
        regs->setReg(2, r.low);
        regs->setReg(3, r.high);
        // The reading is stored in the slot that SampleCount names, which is why slot 3 is checked
        // below.
        panels::PanelState().SampleCount = 3;
        w.Record_Triggered_Light_Count();
        EXPECT_EQ(w.txtADHex->text(), r.hex);
        EXPECT_EQ(w.txtADDec->text(), r.dec);
        // The reading box has a leading blank for numbers that are not negative; the decimal box
        // has none, so it can be compared with the stored sample as it is.
        EXPECT_EQ(w.txtReading->text(), r.reading);
        EXPECT_EQ(QString::number(panels::PanelState().SampleBuf[3]), r.dec);
    }
}

// The limits as typed, the four data bytes they become, and the texts after reading them back. The
// texts may differ from the typed ones where a limit was rounded.
struct ThresholdRow {
    const char* only;
    int bits;
    const char *low, *high;
    const char* bytes;  // after 00, A, 04
    const char *lowBack, *highBack;
};

TEST_P(SecondPair, ThresholdsAreWrittenWithTheirAddressByteAndReadBack) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    // Limits travel low byte first: 1500 is 05DC, sent as DC 05. A negative limit fills all
    // sixteen bits even at 12-bit resolution: -100 is FF9C, sent as 9C FF.
    const std::vector<ThresholdRow> rows = {
        {nullptr, 12, "100", "1500", "64 00 DC 05", "100", "1500"},
        // Halves go to the even neighbour.
        {nullptr, 12, "0.5", "1.5", "00 00 02 00", "0", "2"},
        {nullptr, 16, "0", "65535", "00 00 FF FF", "0", "65535"},
        // Scheme 1 (proximity): two's complement, sign-extended at 12 bits.
        {"TSR63121", 16, "-1", "100", "FF FF 64 00", "-1", "100"},
        {"TSR63121", 12, "-100", "1500", "9C FF DC 05", "-100", "1500"},
    };
    for (const ThresholdRow& r : rows) {
        if (r.only && kind().chip != r.only) continue;
        SCOPED_TRACE(std::string(r.low) + "/" + r.high + " at " + std::to_string(r.bits));
        w.OptITime[r.bits == 16 ? 0 : 1]->click();
        // Nothing in the loop leaves proximity again, so the signed rows have to stand after the
        // unsigned ones.
        if (r.only) w.OptMeasure[7]->click();
        w.txtILow->setText(r.low);
        w.txtIHigh->setText(r.high);
        clearTrace();
        dialogs.clear();
        w.cmdWrtILimits->click();
        // Compared before the read-back, whose own requests would otherwise join the list.
        EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 " + a() + " 04 " + r.bytes});
        w.cmdReadILimits->click();
        EXPECT_EQ(w.txtILow->text(), r.lowBack);
        EXPECT_EQ(w.txtIHigh->text(), r.highBack);
        EXPECT_TRUE(dialogs.asked().empty());
    }
    // Out of range: the message with both bounds, nothing sent.
    w.OptMeasure[6]->click();
    // Together with the unsigned operation, 12 bits sets the bounds to 0 and 4096, so 5000 is too
    // high. The doubled blanks in the message come from the leading blank of each number.
    w.OptITime[1]->click();
    w.txtILow->setText("5000");
    clearTrace();
    dialogs.clear();
    w.cmdWrtILimits->click();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(dialogs.prompts(),
              std::vector<QString>{"Low Limit must be within  0 Min and  4096 Max. Re-enter Low Limit"});
}

class SecondPairInterrupt : public paneltest::MfWindowFixture {
protected:
    // Light and infrared both above the default high threshold of 1500 counts at 12 bits.
    sim::Light light() const override { return {500, 500, 0, 0}; }
};

TEST_P(SecondPairInterrupt, FlagAndPinFollowTheChipAndClearWithTheReadBack) {
    MultiFunctionWindow& w = openKind();
    const PanelStateRec& P = panels::PanelState();
    // The flag is bit 2 of register 0, so the IR byte C0 reads back as C4 and the ALS byte A0 as
    // A4.
    struct Row {
        int operation;
        const char* flagged;  // register 0 as read back with the flag
    };
    std::vector<Row> rows = {{6, "C4"}};
    // The TSR63121 has no option 5, so it runs the IR row alone.
    if (!is21()) rows.push_back({5, "A4"});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.operation);
        w.OptMeasure[r.operation]->click();  // persistence 1
        // The time has to pass after the operation is chosen, so that a conversion of that
        // operation ends. A level of 500 in the range of 1000 gives 500 * 4096 / 1000 = 2048
        // counts.
        clock.advanceMs(10);                 // one conversion of 2048 counts, above 1500
        // The pin is sampled before the register, because reading the register clears the
        // interrupt. Sampling the pin leaves the flag standing for the read that follows.
        w.cmdSampleInterrupt->click();
        EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kLightRed);
        EXPECT_TRUE(P.IntPinAsserted);
        w.cmdSampleIIIntr->click();
        EXPECT_EQ(w.Frame2->txtRegRd[0]->text(), r.flagged);
        EXPECT_EQ(w.ShpINt->fillColorIndex(), kLightRed);
        // The read cleared it; without a new conversion the second read shows it clear.
        w.cmdSampleIIIntr->click();
        EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
        // The clock has not moved since the first sample, so no new conversion can raise the flag
        // again, and the pin must have been released along with it.
        w.cmdSampleInterrupt->click();
        EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kBlack);
        EXPECT_FALSE(P.IntPinAsserted);
    }
}

// A parameterised test runs only for a suite that is instantiated, so each of the two fixtures
// needs its own line here.
LUXBENCH_MF_WINDOWS_WHERE(SecondPair, IsSecondPair);
LUXBENCH_MF_WINDOWS_WHERE(SecondPairInterrupt, IsSecondPair);

}  // namespace
