// What sets the TSR63111 window apart from the TSR63118 window it shares its design with: the
// missing offset feature (its start window row and model: start_rows_test.cpp). The behaviour
// both share runs in the parameterised load and option suites.
#include "mf_window_param.h"
#include "panels/multifunction/frm63118INTR.h"
#include "platform/forms/doevents.h"

using paneltest::PanelFixture;

namespace {

class Tsr63111Window : public PanelFixture {};

TEST_F(Tsr63111Window, HasNoOffsetFrameAndItsOptionsTallyNothing) {
    lnk::Shared().ChipRevision = QStringLiteral("B");
    frmI2C_General::Default().Hide();
    frmTSR63111& w = frmTSR63111::Default();
    w.Show();
    w.Label13_DblClick();
    EXPECT_FALSE(w.Chip().proxOffset);
    EXPECT_EQ(w.frmProxOffset, nullptr);
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("frmProxOffset")), nullptr);
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("ChkSubract")), nullptr);
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("lblOffset")), nullptr);

    // The handlers that recompute the offset in the TSR63118 window write the same bits here
    // and leave the offset table alone.
    w.OptITime[1]->click();
    w.OptPSrc[3]->click();
    w.OptMFreq[0]->click();
    EXPECT_EQ(chip->reg(1), 0x04);
    EXPECT_FALSE(forms::IsLoaded<frmProxOff>());
    EXPECT_EQ(w.LstDeviceSel->item(0)->text(), "TSR63111 ADR-44");
}

// "Interrupt Batch" on every window: hidden in both views; the TSR63118's opens the interrupt
// development window over itself, the TSR63121's opens it over the TSR63118 window (which it
// loads hidden), the others only stop a collection.
class MfInterruptBatch : public paneltest::MfWindowFixture {};

TEST_P(MfInterruptBatch, StopsACollectionAndOpensTheInterruptWindowOnlyWhereTheChipHasIt) {
    panels::mf::MultiFunctionWindow& w = openKind();
    EXPECT_TRUE(w.cmdIntr1->isHidden());
    w.Label13_DblClick();
    EXPECT_TRUE(w.cmdIntr1->isHidden());
    w.Label13_DblClick();
    EXPECT_TRUE(w.cmdIntr1->isHidden());

    lnk::Shared().CollectRunning = true;
    const long long before = forms::YieldCount();
    clearTrace();
    w.cmdIntr1_Click();
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_GE(forms::YieldCount() - before, 100);
    EXPECT_EQ(forms::IsLoaded<frm63118INTR>(), kind().interruptWindow);
    if (kind().proxOffset) {
        EXPECT_FALSE(frm63118INTR::Default().isHidden());
        // It works on the window it came from: nothing was loaded anew or sent.
        EXPECT_TRUE(requests().empty());
    }
    if (kind().interruptWindow && !kind().proxOffset) {
        // The interrupt window drives the TSR63118 window: its first use loaded that window
        // hidden, whose load went to the chip and made it the active window.
        EXPECT_FALSE(frm63118INTR::Default().isHidden());
        ASSERT_TRUE(forms::IsLoaded<frmTSR63118>());
        EXPECT_TRUE(frmTSR63118::Default().isHidden());
        EXPECT_FALSE(requests().empty());
        EXPECT_EQ(lnk::Link().ActiveDeviceForm.data(), &frmTSR63118::Default());
    } else {
        // The window itself stays the active one.
        EXPECT_EQ(lnk::Link().ActiveDeviceForm.data(), &w);
    }
}

LUXBENCH_MF_WINDOWS(MfInterruptBatch);

}  // namespace
