// The interrupt area of the TSR63118 window: thresholds written and read back at each resolution
// and scheme, the refusals, the interrupt flag and the interrupt pin.
#include <functional>

#include "panel_fixture.h"

using paneltest::PanelFixture;

namespace {

constexpr int kLightRed = 12, kBlack = 0, kLightGreen = 10, kGreen = 2;

class Tsr63118Thresholds : public PanelFixture {
protected:
    // Scheme 0 through an ALS operation, scheme 1 through a proximity one; 16 or 12 bits.
    static void choose(frmTSR63118& w, int scheme, int bits) {
        w.OptITime[bits == 16 ? 0 : 1]->click();
        w.OptMeasure[scheme == 1 ? 3 : 5]->click();
    }
};

struct RoundTrip {
    int scheme, bits;
    const char *low, *high;
    const char* request;
    const char *lowBack, *highBack;
};

TEST_F(Tsr63118Thresholds, WrittenAndReadBackAtEachResolutionAndScheme) {
    frmTSR63118& w = open();
    const std::vector<RoundTrip> cases = {
        {0, 12, "100", "1500", "OUT 2 00 89 04 64 00 DC 05", "100", "1500"},
        {0, 12, "12.5", "13.5", "OUT 2 00 89 04 0C 00 0E 00", "12", "14"},  // halves to even
        {0, 16, "0", "65535", "OUT 2 00 89 04 00 00 FF FF", "0", "65535"},
        {0, 12, "abc", "4095", "OUT 2 00 89 04 00 00 FF 0F", "0", "4095"},
        // The limit the caption names, 4096 Max, is written: both bytes hold it.
        {0, 12, "100", "4096", "OUT 2 00 89 04 64 00 00 10", "100", "4096"},
        {1, 12, "-1", "2047", "OUT 2 00 89 04 FF FF FF 07", "-1", "2047"},
        {1, 12, "-100", "-2", "OUT 2 00 89 04 9C FF FE FF", "-100", "-2"},
        // Rounds to 0, so it is written as 0.
        {1, 12, "-0.4", "5", "OUT 2 00 89 04 00 00 05 00", "0", "5"},
        {1, 16, "-100", "32767", "OUT 2 00 89 04 9C FF FF 7F", "-100", "32767"},
        {1, 16, "-1", "-0.5", "OUT 2 00 89 04 FF FF 00 00", "-1", "0"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(std::string(c.low) + " / " + c.high + " scheme " + std::to_string(c.scheme) + " at " +
                     std::to_string(c.bits));
        choose(w, c.scheme, c.bits);
        w.txtILow->setText(c.low);
        w.txtIHigh->setText(c.high);
        clearTrace();
        w.cmdWrtILimits->click();
        EXPECT_EQ(requests(), std::vector<std::string>{c.request});
        const std::string bytes = std::string(c.request).substr(15);  // after "OUT 2 00 89 04 "
        EXPECT_EQ(w.Frame2->txtRegHex[4]->text() + " " + w.Frame2->txtRegHex[5]->text() + " " +
                      w.Frame2->txtRegHex[6]->text() + " " + w.Frame2->txtRegHex[7]->text(),
                  QString::fromStdString(bytes));
        w.txtILow->clear();
        w.txtIHigh->clear();
        w.cmdReadILimits->click();
        EXPECT_EQ(w.txtILow->text(), c.lowBack);
        EXPECT_EQ(w.txtIHigh->text(), c.highBack);
        EXPECT_TRUE(dialogs.asked().empty());
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
}

struct Refusal {
    int scheme, bits;
    const char *low, *high;
    const char* message;
};

TEST_F(Tsr63118Thresholds, OutOfRangeIsRefusedWithItsMessageAndNothingIsSent) {
    frmTSR63118& w = open();
    const std::vector<Refusal> cases = {
        // The limits of the resolution, or the last value the registers hold and read back with
        // its sign where that is less.
        {0, 12, "4097", "100", "Low Limit must be within  0 Min and  4096 Max. Re-enter Low Limit"},
        {0, 16, "0", "65536", "High Limit must be within  0 Min and  65535 Max. Re-enter High Limt"},
        {1, 16, "0", "32768", "High Limit must be within -100 Min and  32767 Max. Re-enter High Limt"},
        {1, 12, "2048", "0", "Low Limit must be within -100 Min and  2047 Max. Re-enter Low Limit"},
        {1, 12, "-101", "0", "Low Limit must be within -100 Min and  2047 Max. Re-enter Low Limit"},
        // Low first, even when both are out.
        {0, 12, "-1", "5000", "Low Limit must be within  0 Min and  4096 Max. Re-enter Low Limit"},
        {0, 12, "99999999999", "1", "Low Limit must be within  0 Min and  4096 Max. Re-enter Low Limit"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.low) + " / " + c.high);
        choose(w, c.scheme, c.bits);
        w.txtILow->setText(c.low);
        w.txtIHigh->setText(c.high);
        clearTrace();
        dialogs.clear();
        w.cmdWrtILimits->click();
        EXPECT_EQ(dialogs.prompts(), std::vector<QString>{c.message});
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(w.txtILow->text(), c.low);  // the boxes keep what was refused
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
}

TEST_F(Tsr63118Thresholds, ReadingThresholdsOutsideTheRangeWarnsForEach) {
    frmTSR63118& w = open();
    chip->setReg(4, 0xFF);
    chip->setReg(5, 0xFF);
    chip->setReg(6, 0x01);
    chip->setReg(7, 0x10);
    dialogs.clear();
    w.cmdReadILimits->click();
    EXPECT_EQ(w.txtILow->text(), "65535");
    EXPECT_EQ(w.txtIHigh->text(), "4097");
    EXPECT_EQ(dialogs.prompts(),
              (std::vector<QString>{"Low Limit Should be Within  0 Min and  4096 Max. Update Low Limit",
                                    "High Limit Should be Within  0 Min and  4096 Max. Update High Limit"}));
}

class Tsr63118Interrupt : public PanelFixture {
protected:
    // Bright enough for counts above the default high threshold of 1500 at 12 bits.
    sim::Light light() const override { return {500, 0, 0, 0}; }
};

TEST_F(Tsr63118Interrupt, FlagAndPinFollowTheChipAndClearWithTheReadBack) {
    frmTSR63118& w = open();
    const panels::PanelStateRec& P = panels::PanelState();
    w.OptMeasure[5]->click();  // ALS Cont., persistence 1
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);

    clock.advanceMs(10);  // a conversion of 2048 counts, above 1500
    w.cmdSampleInterrupt->click();
    EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kLightRed);
    EXPECT_TRUE(P.IntPinAsserted);
    EXPECT_EQ(w.Frame2->ShpIndrd[9]->fillColorIndex(), kLightGreen);

    w.cmdSampleIIIntr->click();
    EXPECT_EQ(w.Frame2->txtRegRd[0]->text(), "A4");
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kLightRed);
    // The read cleared it; without a new conversion a second click shows it clear.
    w.cmdSampleIIIntr->click();
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
    w.cmdSampleInterrupt->click();
    EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kBlack);
    EXPECT_FALSE(P.IntPinAsserted);
    EXPECT_EQ(w.Frame2->ShpIndrd[9]->fillColorIndex(), kGreen);

    // While a loop holds the adapter the flag read is queued.
    lnk::Shared().AbortRequested = true;
    clearTrace();
    w.cmdSampleIIIntr->click();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(P.PendingReadBack);
    EXPECT_TRUE(P.WritePending);
}

}  // namespace
