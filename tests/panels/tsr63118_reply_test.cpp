// The TSR63118 window takes its readings from the replies of its own exchanges: another
// operation that runs in a later yield of the same handler (a tick, a click) and leaves its own
// reply in the shared transfer record changes nothing the window shows.
#include <functional>

#include "link/exchange.h"
#include "panel_fixture.h"
#include "platform/forms/doevents.h"

using paneltest::PanelFixture;

namespace {

constexpr int kBlack = 0;

class Tsr63118Replies : public PanelFixture {
protected:
    // In every ordinary yield, an exchange of another operation: a read of register 0, whose
    // reply (status 1, then the register) replaces whatever the record held.
    void intruderInEveryYield() {
        forms::SetYieldHook([this] {
            if (busy_ || forms::TransferInFlight()) return;
            busy_ = true;
            lnk::Exchange(lnk::TransferKind::Quick, lnk::I2cRequest(1, 0x89, {0}), 6);
            ++intrusions;
            busy_ = false;
        });
    }
    int intrusions = 0;

private:
    bool busy_ = false;
};

TEST_F(Tsr63118Replies, ThresholdsAndPinComeFromTheWindowsOwnReplies) {
    frmTSR63118& w = open();
    w.OptITime[1]->click();  // 12 bits
    w.OptMeasure[5]->click();
    w.txtILow->setText("100");
    w.txtIHigh->setText("1500");
    w.cmdWrtILimits->click();
    w.txtILow->clear();
    w.txtIHigh->clear();

    intruderInEveryYield();
    w.cmdReadILimits->click();
    w.cmdSampleInterrupt->click();  // dark chip: its interrupt output stays high
    forms::SetYieldHook(nullptr);

    ASSERT_GT(intrusions, 0);
    EXPECT_EQ(w.txtILow->text(), "100");
    EXPECT_EQ(w.txtIHigh->text(), "1500");
    EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kBlack);
    EXPECT_FALSE(panels::PanelState().IntPinAsserted);
    EXPECT_TRUE(dialogs.asked().empty());
}

}  // namespace
