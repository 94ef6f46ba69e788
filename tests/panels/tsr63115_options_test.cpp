// The light-and-proximity windows' register panel and options through the chip model: the
// bytes each choice writes and in which order, the flags, captions and scale it leaves, the
// entry rules of the register boxes, the read-back marks and the single reads.
#include <set>

#include "lightprox_fixture.h"
#include "panels/common/indicators.h"
#include "plot/modwaveform_als.h"

using lptest::kGreen;
using lptest::kLightGreen;
using lptest::kLightRed;
using lptest::LayoutFixture;
using lptest::LightProxFixture;
using panels::PanelState;

namespace {

// Clicks the options, boxes and buttons of an opened window and checks three places that must
// agree: the requests in the trace, the simulated chip's registers, and the widgets with the
// record behind PanelState(). opened() starts with an empty trace and clearTrace() empties it
// between steps, so an expected list holds just what the step under test caused. Table cases that
// share a window run in order, each starting from the state the one before left. LightProxOptions
// repeats its tests for each layout, while Tsr63115Options works on frmTSR63115 directly.
class Tsr63115Options : public LightProxFixture {};
class LightProxOptions : public LayoutFixture {};

TEST_P(LightProxOptions, EachOperationWritesItsCodeFlagsAndCaptions) {
    struct Case {
        int index;
        const char* byte;
        bool once, lux, prox, proxIr;
        const char* loop;
        const char* reading;
        const char* scale;
    };
    // Elements 3 and 4 send the same code, 60; the flags and captions alone tell a plain proximity
    // reading from the Prox-IR pair.
    const Case cases[] = {
        {0, "00", true, false, false, false, "No Measurement:Power Down", "ADC Reading", "4095"},
        {1, "20", true, true, false, false, "Read ALS Once ", "Lux Reading", "1000"},
        {2, "40", true, false, false, false, "Read IR Once", "ADC Reading", "4095"},
        {3, "60", true, false, true, false, "Read Prox. Once", "ADC Reading", "4095"},
        {4, "60", true, false, false, true, "Read Prox-IR Once", "Prox-IR", "4095"},
        {5, "A0", false, true, false, false, "ALS Continuous", "Lux Reading", "1000"},
        {6, "C0", false, false, false, false, "IR Continuous", "ADC Reading", "4095"},
        {7, "E0", false, false, true, false, "Prox Continuous", "ADC Reading", "4095"},
    };
    panels::lp::LightProxWindow& w = opened();
    w.Label13_DblClick();  // the full view holds every element
    for (const Case& c : cases) {
        // A layout need not have all eight operations; the ones it lacks are skipped.
        if (!w.OptMeasure.Exists(c.index)) continue;
        SCOPED_TRACE(c.index);
        // The scheme bit set through the register box: every operation clears it.
        typeAndEnter(w.Frame2->txtRegHex[0], QStringLiteral("C1"));
        // Drops the requests of the register box entry, so that the operation's own write is all
        // that remains.
        clearTrace();
        w.OptMeasure_Click(c.index);
        // writes() lists register writes alone; the read-back that follows each one shows up only
        // in requests().
        EXPECT_EQ(writes(), std::vector<std::string>{std::string("OUT 2 00 89 00 ") + c.byte});
        EXPECT_EQ(chip->reg(0), std::stoi(c.byte, nullptr, 16));
        const panels::PanelStateRec& P = PanelState();
        EXPECT_EQ(P.OnceMode, c.once);
        EXPECT_EQ(P.LuxMode, c.lux);
        EXPECT_EQ(P.ProxMode, c.prox);
        EXPECT_EQ(P.ProxIrMode, c.proxIr);
        EXPECT_EQ(w.Frame3->title(), c.loop);
        EXPECT_EQ(w.Label16->text(), c.reading);
        EXPECT_EQ(w.Chart->txtScale->text(), c.scale);
        EXPECT_EQ(w.Chart->txtScaleMin->text(), "0000");
        // The raw count has its own box in light operations, where the main reading is in lux.
        EXPECT_EQ(w.txtADCRaw->isHidden(), !c.lux);
        EXPECT_EQ(w.Frame10->isHidden(), !c.proxIr);
        EXPECT_EQ(w.Frame9->isHidden(), !c.proxIr);
        EXPECT_EQ(w.Label9_0->text(), c.once ? "Delay Command to Sample" : "Delay Between Samples");
        EXPECT_EQ(P.UnitLabel, c.proxIr ? "Prox-IR" : c.lux ? "Lux" : "AD Cnt");
        // The plot's maximum lies one above the scale's text: 1000 gives 1001 and 4095 gives 4096.
        EXPECT_EQ(plot::Waveform().ScaleMax, c.lux ? 1001 : 4096);
    }
}

TEST_P(LightProxOptions, TheReducedViewShowsNoHexFrameForProxIr) {
    panels::lp::LightProxWindow& w = opened();
    w.OptMeasure[4]->click();
    // The load leaves Frame10 hidden in this view, so it is the operation that shows it. Frame9
    // would appear as well in the full view.
    EXPECT_FALSE(w.Frame10->isHidden());
    EXPECT_TRUE(w.Frame9->isHidden());
}

TEST_P(LightProxOptions, AResolutionChangeWritesRegisterZeroThreeTimesThenRegisterOne) {
    struct Case {
        int index;
        const char* r1;
        const char* full;
        const char* interval;
        const char* delay;
        int32_t fullScale;
    };
    // The load leaves element 1 selected, so the table starts at 2 and ends at 1 to make every
    // click a real change. The element number sits in bits 3 and 2 of register 1, over the 70 of
    // current and frequency: element 2 adds 08 and gives 78. The interval is the delay plus 2, as
    // in 118 + 2 = 120.
    const Case cases[] = {{2, "78", "255", "4", "2", 255},
                          {3, "7C", "15", "4", "2", 15},
                          {0, "70", "65535", "120", "118", 65535},
                          {1, "74", "4095", "10", "8", 4095}};
    panels::lp::LightProxWindow& w = opened();
    w.Label13_DblClick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        clearTrace();
        w.OptITime[c.index]->click();
        // Internal timing's ADC choice, internal timing's own end, then the resolution's pair.
        EXPECT_EQ(writes(),
                  (std::vector<std::string>{"OUT 2 00 89 00 00", "OUT 2 00 89 00 00", "OUT 2 00 89 00 00",
                                            std::string("OUT 2 00 89 01 ") + c.r1}));
        EXPECT_EQ(chip->reg(1), std::stoi(c.r1, nullptr, 16));
        EXPECT_EQ(w.Chart->txtScale2->text(), c.full);
        EXPECT_EQ(w.Chart->txtScale->text(), c.full);
        EXPECT_EQ(w.Chart->txtInterval->text(), c.interval);
        EXPECT_EQ(w.txtSampling_Delay->text(), c.delay);
        EXPECT_EQ(PanelState().FullScaleCount, c.fullScale);
        EXPECT_EQ(PanelState().ConversionDelayMs, std::stoi(c.delay));
        EXPECT_EQ(PanelState().SampleIntervalMs, 8);  // the box alone changes
        // Lamps 4 and 5 belong to the read-back of registers 0 and 1; both show because both
        // registers were written.
        EXPECT_FALSE(w.ShpInd[4]->isHidden());
        EXPECT_FALSE(w.ShpInd[5]->isHidden());
    }
}

TEST_P(LightProxOptions, AResolutionChangeReturnsFromExternalTimeBaseToInternalAdc) {
    panels::lp::LightProxWindow& w = opened();
    w.Label13_DblClick();
    EXPECT_FALSE(w.OptMeasMode[1]->isEnabled());  // no time base under internal timing
    // The time base can be chosen only under external timing, so this click has to come first.
    w.OptExtTime[1]->click();
    EXPECT_TRUE(w.OptMeasMode[1]->isEnabled());
    EXPECT_FALSE(w.ChkEOC1[0]->isHidden());
    w.OptMeasMode[1]->click();
    // External timing sets bit 4 (10) and the time base bit 3 (08), together 18, with the
    // operation still at power down.
    EXPECT_EQ(chip->reg(0), 0x18);
    // The two read buttons exclude each other: the time base mode enables its own and disables the
    // ADC's.
    EXPECT_FALSE(w.cmdRead_ADC->isEnabled());
    EXPECT_TRUE(w.cmdReadTB->isEnabled());
    EXPECT_FALSE(PanelState().InternalTiming);

    clearTrace();
    w.OptITime[2]->click();
    // Selecting "Internal" runs its handler, which the resolution then runs once more itself.
    const std::vector<std::string> w8 = writes();
    // Stops the test here on an empty list, because back() below needs an element.
    ASSERT_FALSE(w8.empty());
    EXPECT_EQ(w8.back(), "OUT 2 00 89 01 78");
    // The number of register 0 writes is left open; they must all clear the timing bits and come
    // before the register 1 write. Writing i + 1 on the left avoids subtracting from an unsigned
    // size.
    for (size_t i = 0; i + 1 < w8.size(); ++i) EXPECT_EQ(w8[i], "OUT 2 00 89 00 00");
    EXPECT_EQ(chip->reg(0), 0x00);
    EXPECT_TRUE(w.OptExtTime.Value(0));
    EXPECT_TRUE(w.OptMeasMode.Value(0));
    EXPECT_FALSE(w.OptMeasMode[1]->isEnabled());
    EXPECT_TRUE(w.ChkEOC1[0]->isHidden());
    EXPECT_TRUE(PanelState().InternalTiming);
    EXPECT_FALSE(PanelState().ExternalTiming);
    EXPECT_TRUE(w.cmdRead_ADC->isEnabled());
    EXPECT_FALSE(w.cmdReadTB->isEnabled());
}

TEST_P(LightProxOptions, ControlFieldsWriteRegisterOneThenRegisterZero) {
    using Window = panels::lp::LightProxWindow;
    struct Case {
        const char* name;
        std::function<void(Window&)> click;
        const char* r1;
    };
    // Each case changes one field of the load's 74: current in bits 7 and 6, frequency in bits 5
    // and 4, range in bits 1 and 0. For 12.5 mA the top bits become 11, so 74 turns into F4.
    const std::vector<Case> cases = {
        {"100mA", [](Window& w) { w.OptPSrc[0]->click(); }, "34"},
        {"12.5mA", [](Window& w) { w.OptPSrc[3]->click(); }, "F4"},
        {"DC", [](Window& w) { w.OptMFreq[0]->click(); }, "44"},
        {"1311", [](Window& w) { w.OptMFreq[1]->click(); }, "54"},
        {"16000", [](Window& w) { w.OptGain[2]->click(); }, "76"},
        {"64000", [](Window& w) { w.OptGain[3]->click(); }, "77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panels::lp::LightProxWindow& w = opened();
        c.click(w);
        EXPECT_EQ(writes(),
                  (std::vector<std::string>{std::string("OUT 2 00 89 01 ") + c.r1, "OUT 2 00 89 00 00"}));
        EXPECT_EQ(w.Frame2->txtRegHex[1]->text(), c.r1);
        // Ends this case's window and shared state so that the next case starts from 74 again.
        // Without it, DC after 12.5 mA would give C4 instead of 44.
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_F(Tsr63115Options, RangeSetsTheLuxScaleInLightOperations) {
    frmTSR63115& w = opened();
    // The range sets the scale only while a light operation is selected, so this click must
    // precede the range's.
    w.OptMeasure[5]->click();
    w.OptGain[2]->click();
    EXPECT_EQ(PanelState().RangeIndex, 2);
    EXPECT_EQ(PanelState().KFactor, 1);
    EXPECT_EQ(w.Chart->txtScale->text(), "16000");
    EXPECT_EQ(plot::Waveform().ScaleMax, 16001);
    // Label 10 carries the top of the scale and has to follow the range.
    EXPECT_EQ(PanelState().ValueLabels[10], "16000");
    // Outside light operations the scale is the count's.
    w.OptMeasure[6]->click();
    w.OptGain[1]->click();
    EXPECT_EQ(w.Chart->txtScale->text(), "4095");
}

TEST_P(LightProxOptions, OptionsQueueTheirWritesWhileAStopRequestWaits) {
    panels::lp::LightProxWindow& w = opened();
    // Set before the clicks: while a stop request waits, the handlers must not start a transfer of
    // their own.
    lnk::Shared().AbortRequested = true;
    w.OptPSrc[2]->click();
    w.cmdRead_All_Click();
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(requests().empty());
    const panels::PanelStateRec& P = PanelState();
    // The sampling loop later serves these flags in the order control, command, read-back.
    EXPECT_TRUE(P.PendingControlWrite && P.PendingCommandWrite && P.PendingReadBack && P.WritePending);
    // The box shows the new value at once, 25 mA turning 74 into B4, although the chip has not
    // received it yet.
    EXPECT_EQ(w.Frame2->txtRegHex[1]->text(), "B4");
    // The flag lives in lnk::Shared(), outside the window, so the test takes back what it set.
    lnk::Shared().AbortRequested = false;
}

TEST_P(LightProxOptions, RegisterBoxesUpperCaseOnEnterWithoutARangeCheck) {
    struct Case {
        int box;
        const char* typed;
        const char* shown;
        const char* sent;
        bool once;
    };
    // Just the low byte of 1FF is sent, FF. 12345 does not fit 16 bits and goes out as 00, not as
    // its low byte 45, and an empty box also sends 00. The text stays as typed apart from its
    // case.
    const Case cases[] = {{0, "7f", "7F", "00 7F", false},      {0, "2f", "2F", "00 2F", true},
                          {0, "1ff", "1FF", "00 FF", false},    {0, "", "", "00 00", true},
                          {0, "12345", "12345", "00 00", true}, {1, "a4", "A4", "01 A4", true}};
    panels::lp::LightProxWindow& w = opened();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clearTrace();
        // Starts from the opposite value, so a pass shows that the entry itself set the flag.
        PanelState().OnceMode = !c.once;
        // An entry for register 1 must leave the flag alone, so here it starts at the value
        // expected afterwards.
        if (c.box == 1) PanelState().OnceMode = true;
        typeAndEnter(w.Frame2->txtRegHex[c.box], QString::fromLatin1(c.typed));
        EXPECT_EQ(w.Frame2->txtRegHex[c.box]->text(), c.shown);
        EXPECT_EQ(requests(),
                  (std::vector<std::string>{std::string("OUT 2 00 89 ") + c.sent, "OUT 2 02 89 00"}));
        EXPECT_EQ(PanelState().OnceMode, c.once);
    }
    // Leaving the box cuts nothing.
    w.Frame2->txtRegHex[0]->setText(QStringLiteral("abc"));
    // Moving the focus away is not an entry: the text is neither shortened nor put in upper case.
    w.Frame2->txtRegHex[1]->setFocus();
    EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), "abc");
}

TEST_P(LightProxOptions, ReadBackMarksATextThatDiffersAndLampsAlternate) {
    panels::lp::LightProxWindow& w = opened();
    // The chip takes 5 as 05 and the read-back shows "05". The comparison is between texts, so "5"
    // is marked although the values are equal.
    typeAndEnter(w.Frame2->txtRegHex[1], QStringLiteral("5"));
    EXPECT_EQ(chip->reg(1), 0x05);
    EXPECT_EQ(w.Frame2->txtRegRd[1]->text(), "05");
    EXPECT_EQ(w.ShpInd[5]->fillColorIndex(), kLightRed);
    EXPECT_NE(w.ShpInd[4]->fillColorIndex(), kLightRed);

    // With two digits the texts match and the mark goes, which the alternation below needs.
    typeAndEnter(w.Frame2->txtRegHex[1], QStringLiteral("05"));
    for (int lamp : {4, 5}) {
        SCOPED_TRACE(lamp);
        const int first = w.ShpInd[lamp]->fillColorIndex();
        w.cmdRead_All->click();
        const int second = w.ShpInd[lamp]->fillColorIndex();
        w.cmdRead_All->click();
        // Comparing sets leaves open which green comes first, yet still fails if the lamp does not
        // change: one colour twice would be a set of one.
        EXPECT_EQ(std::set<int>({first, second}), std::set<int>({kGreen, kLightGreen}));
        EXPECT_EQ(w.ShpInd[lamp]->fillColorIndex(), first);
    }
}

TEST_F(Tsr63115Options, SingleReadsFillTheirRowAndTheSyncTogglesItsLamp) {
    frmTSR63115& w = opened();
    w.Label13_DblClick();
    w.OptMeasure[5]->click();  // 500 of 1000 lux at 12 bits: 2048 = 0x0800
    clock.advanceUs(20000);
    clearTrace();
    w.cmdRead_ADC->click();
    // A single read is one data request with no command before it, so the conversion must already
    // be finished.
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 02 89 02"});
    // Box 4 takes the low byte and box 5 the high byte; box 6 belongs to the time base and stays
    // empty.
    EXPECT_EQ(w.Frame2->txtRegRd[4]->text(), "00");
    EXPECT_EQ(w.Frame2->txtRegRd[5]->text(), "08");
    EXPECT_TRUE(w.Frame2->txtRegRd[6]->text().isEmpty());
    w.OptExtTime[1]->click();
    w.OptMeasMode[1]->click();
    // A marker the time base read must leave in place, which shows that it fills its own row
    // alone.
    w.Frame2->txtRegRd[4]->setText(QStringLiteral("AA"));
    w.cmdReadTB->click();
    EXPECT_EQ(w.Frame2->txtRegRd[4]->text(), "AA");
    EXPECT_FALSE(w.Frame2->txtRegRd[6]->text().isEmpty());

    const int lamp = w.ShpInd[12]->fillColorIndex();
    clearTrace();
    w.cmdSync->click();
    // The sync is a single request and, unlike a register write, has no read-back.
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 89 80"});
    EXPECT_NE(w.ShpInd[12]->fillColorIndex(), lamp);
}

TEST_F(Tsr63115Options, ATriggeredReadingShowsItsBytesAndCount) {
    frmTSR63115& w = opened();
    w.OptMeasure[5]->click();
    clock.advanceUs(20000);
    panels::PanelStateRec& P = PanelState();
    // The reading goes into the slot that SampleCount names, so it must turn up in slot 3.
    P.SampleCount = 3;
    // Recording uses up a pending trigger; the flag is set by hand here and must be cleared
    // afterwards.
    P.Triggered = true;
    w.Record_Triggered_Light_Count();
    EXPECT_EQ(P.SampleBuf[3], 2048);
    // 2048 is 0x0800, and the high byte is shown without its leading zero.
    EXPECT_EQ(w.txtADHex->text(), "800");
    EXPECT_EQ(w.txtADDec->text(), "2048");
    EXPECT_EQ(w.txtReading->text(), " 2048");
    EXPECT_EQ(w.txtSampleByte[0]->text(), "2");
    EXPECT_FALSE(P.Triggered);

    // Internal timing: the trigger sends nothing.
    clearTrace();
    // Under internal timing the chip converts without a sync, so the trigger just raises the flag
    // for the recording step.
    w.Trig_TSR6310X();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(P.Triggered);
}

LUXBENCH_LP_LAYOUTS(LightProxOptions);
}  // namespace

namespace {

TEST_F(Tsr63115Options, OnlyTheAdjustedOperationShowsItsFramesAndEveryChoiceClearsItsMode) {
    frmTSR63115& w = opened();
    // Neither view shows this element's button, so its handler is called directly.
    w.OptMeasure_Click(9);
    // A reference to the shared record, so the checks after the later clicks see the new values.
    const panels::PanelStateRec& P = PanelState();
    EXPECT_TRUE(P.ProxAdjMode);
    EXPECT_TRUE(P.ProxIrMode);
    EXPECT_FALSE(P.OnceMode);
    EXPECT_EQ(w.Frame3->title(), "Prox-IR ADJ Continuous");
    EXPECT_EQ(w.Label16->text(), "Prox-IR-ADJ");
    EXPECT_FALSE(w.Frame12->isHidden());
    // The chip gets the same 60 as for the plain proximity and Prox-IR operations; only the
    // panel's flags set the adjusted mode apart.
    EXPECT_EQ(chip->reg(0), 0x60);
    w.OptMeasure[5]->click();
    EXPECT_FALSE(P.ProxAdjMode);
    EXPECT_TRUE(w.Frame12->isHidden());
    EXPECT_TRUE(w.fraPROXADJ->isHidden());
    // The graph choice's caption follows the operation, so it changes again with the Prox-IR click
    // below.
    EXPECT_EQ(w.OptGraph[0]->text(), "Lux Count");
    w.OptMeasure[4]->click();
    EXPECT_EQ(w.OptGraph[0]->text(), "Prox-IR");
}

}  // namespace
