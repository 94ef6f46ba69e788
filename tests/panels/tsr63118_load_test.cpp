// The start-up of the TSR63118 window and of the TSR63111 window built from the same design, as
// the start window opens them: what reaches the chip, and what the window shows afterwards.
#include <QCoreApplication>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "platform/forms/doevents.h"
#include "plot/modwaveform_als.h"

using panels::mf::MultiFunctionWindow;

namespace {

class Tsr63118Load : public paneltest::MfWindowFixture {};

// A register 0 or 1 write with the chip's address byte, then the read-back of both registers
// that follows it.
void writeWithReadBack(std::vector<std::string>& out, const std::string& a, int reg, const char* value,
                       const char* r0, const char* r1) {
    out.push_back("OUT 2 00 " + a + " 0" + char('0' + reg) + " " + value);
    out.push_back("OUT 2 02 89 00");
    out.push_back(std::string("IN 130 02 ") + r0 + " " + r1);
}

TEST_P(Tsr63118Load, WritesTheDefaultsInOrderAndReadsThemBack) {
    openKind();
    const std::string a = lnk::Hex2(kind().a).toStdString();

    std::vector<std::string> want;
    // 12 bits.
    writeWithReadBack(want, a, 0, "00", "00", "00");
    writeWithReadBack(want, a, 1, "04", "00", "04");
    // 50 mA: by the selection, then by the explicit call.
    for (int i = 0; i < 2; ++i) {
        writeWithReadBack(want, a, 1, "24", "00", "24");
        writeWithReadBack(want, a, 0, "00", "00", "24");
    }
    // 327.7 kHz, twice the same way.
    for (int i = 0; i < 2; ++i) {
        writeWithReadBack(want, a, 1, "64", "00", "64");
        writeWithReadBack(want, a, 0, "00", "00", "64");
    }
    // The load's own writes of registers 0 and 1.
    writeWithReadBack(want, a, 0, "00", "00", "64");
    writeWithReadBack(want, a, 1, "64", "00", "64");
    // Thresholds 100 and 1500 in one request, then read back one register at a time.
    want.push_back("OUT 2 00 " + a + " 04 64 00 DC 05");
    for (const auto& [reg, value] : std::vector<std::pair<std::string, std::string>>{
             {"04", "64"}, {"05", "00"}, {"06", "DC"}, {"07", "05"}}) {
        want.push_back("OUT 2 01 89 " + reg);
        want.push_back("IN 130 01 " + value);
    }
    EXPECT_EQ(i2c(), want);

    // Registers 0 and 1 with the defaults, thresholds low 100 and high 1500.
    EXPECT_EQ(chip->reg(0), 0x00);
    EXPECT_EQ(chip->reg(1), 0x64);
    EXPECT_EQ(chip->reg(4), 0x64);
    EXPECT_EQ(chip->reg(5), 0x00);
    EXPECT_EQ(chip->reg(6), 0xDC);
    EXPECT_EQ(chip->reg(7), 0x05);

    // Every register operation opened the link for itself, and each read-back once more; the
    // threshold read opens it anew for each register after the first.
    EXPECT_EQ(opens(), 29);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_P(Tsr63118Load, LeavesTheWindowWithItsDefaults) {
    MultiFunctionWindow& w = openKind(QStringLiteral("A"));
    const panels::PanelStateRec& P = panels::PanelState();

    EXPECT_EQ(w.windowTitle(), kind().loadCaption + "A");
    EXPECT_EQ(lnk::Link().ActiveDeviceForm.data(), &w);
    EXPECT_TRUE(w.txtFilePath->text().endsWith("/Data.txt"));
    EXPECT_EQ(w.txtFilePath->text(), QCoreApplication::applicationDirPath() + "/Data.txt");
    // The 12-bit handler runs after the interval was set to 8: the box proposes 10 ms, the
    // time axis keeps 8.
    EXPECT_EQ(w.Chart->txtInterval->text(), "10");
    EXPECT_EQ(P.SampleIntervalMs, 8);
    EXPECT_EQ(w.txtSampling_Delay->text(), "8");
    EXPECT_EQ(w.Chart->txtScale->text(), "4096");
    EXPECT_EQ(w.Chart->txtScale2->text(), "4096");
    EXPECT_EQ(w.Chart->txtScaleMin->text(), "0");

    EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), "00");
    EXPECT_EQ(w.Frame2->txtRegHex[1]->text(), "64");
    EXPECT_EQ(w.Frame2->txtRegRd[1]->text(), "64");
    for (int r = 4; r <= 7; ++r)
        EXPECT_EQ(w.Frame2->txtRegHex[r]->text(), w.Frame2->txtRegRd[r]->text()) << r;
    EXPECT_EQ(w.txtIHigh->text(), "1500");
    EXPECT_EQ(w.txtILow->text(), "100");
    EXPECT_TRUE(dialogs.asked().empty());

    if (kind().proxOffset) {
        EXPECT_EQ(w.lblOffset->text(), "150");  // 12 bits, 50 mA, 327.7 kHz
    } else {
        // No offset frame, and the offset table is never consulted.
        EXPECT_EQ(w.frmProxOffset, nullptr);
        EXPECT_EQ(w.ChkSubract, nullptr);
        EXPECT_EQ(w.lblOffset, nullptr);
        EXPECT_FALSE(forms::IsLoaded<frmProxOff>());
    }
    EXPECT_EQ(w.cmdSampleInterrupt->toolTip(),
              "Samples the external interrupt pin (7) on the " + kind().chip);
    EXPECT_EQ(w.lblIlimitsformat[0]->text(), "Single Polarity");
    EXPECT_EQ(w.lblIlimitsformat[1]->text(), "12 Bits");
    EXPECT_EQ(w.lblIlimitsformat[2]->text(), "4096 Max");
    EXPECT_EQ(w.lblIlimitsformat[3]->text(), "0 Min");
    EXPECT_EQ(P.FullScaleCount, 4096);
    EXPECT_EQ(P.AdcBits, 12);
    EXPECT_TRUE(P.WriteThrough);
    EXPECT_TRUE(P.AdcReadout);
    EXPECT_TRUE(w.cmdRead_ADC->isEnabled());
    EXPECT_FALSE(w.cmdReadTB->isEnabled());
    EXPECT_EQ(lnk::Shared().ReadCount, 1);  // the threshold read-back reads one register at a time
    // The threshold read left the 12-bit read masks.
    EXPECT_EQ(P.SignThreshold, 8);
    EXPECT_EQ(P.SignMask, 2047);
    EXPECT_EQ(lnk::ColorIndex(lnk::StatusColors().ColorGood), 10);
    EXPECT_EQ(w.ShpAttach->fillColorIndex(), 10);

    // Compact view, with the chart labelled 0..4100 in AD counts.
    EXPECT_TRUE(P.DeveloperView);
    EXPECT_TRUE(w.Frame2->isHidden());
    EXPECT_EQ(P.ValueLabels[10], "4100");
    EXPECT_EQ(P.ValueLabels[1], "410");
    EXPECT_EQ(P.TimeLabels[10], "400");
    EXPECT_EQ(P.UnitLabel, "AD Cnt");
    EXPECT_FALSE(w.TmrSample->Enabled());
    EXPECT_TRUE(w.LblCommTest->isHidden());
    EXPECT_EQ(w.LstDeviceSel->count(), 1);
    EXPECT_EQ(w.LstDeviceSel->item(0)->text(), kind().chip + " ADR-44");
    EXPECT_EQ(w.LstDeviceSel->currentRow(), 0);
}

LUXBENCH_MF_WINDOWS(Tsr63118Load);

}  // namespace
