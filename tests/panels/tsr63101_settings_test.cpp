// The TSR63101/2 window's settings side through the sim trace: the load that sends nothing, the
// mode write from each list position, the nine addresses, the mode options and the loop-back
// test, the external timing state, the option pages and a failed write.
#include <QColor>

#include "panels/common/indicators.h"
#include "plot/modwaveform_als.h"
#include "tsr63101_fixture.h"

namespace t101test {
namespace {

using Tsr63101Settings = Tsr63101Fixture;

// Reads the palette's WindowText role, so the tests see the red or black that the window gives the
// label through its palette.
QColor textColor(const QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

// Opening the window must leave the link alone: requests and opens stay empty while the controls
// already show their defaults. The other tests in this suite build on this starting state.
TEST_F(Tsr63101Settings, TheLoadSendsNothingAndShowsTheModeUninitialized) {
    frmTSR63101& w = open();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(lines("OUT 1").empty()) << "no GPIO exchange of its own";
    EXPECT_EQ(opens(), 0);
    EXPECT_EQ(w.windowTitle(), "TSR6310X Ambient Light Sensor Evaluation Software");
    EXPECT_EQ(w.txtModeByte->text(), "XX");
    EXPECT_EQ(w.lblRegSet->text(), "Control Register Not Initialized");
    EXPECT_EQ(textColor(w.lblRegSet), QColor(Qt::red));
    EXPECT_EQ(w.ModeIndex, 0);
    EXPECT_EQ(w.Lst63101_Mode->count(), 6);
    EXPECT_EQ(w.Lst63101_Mode->item(4)->text(), "D1-D2  - 200mS  -08");
    // Every entry has the same width, for example "D1-D2", two spaces, "- 200mS", two spaces and
    // "-08" make 5 + 2 + 7 + 2 + 3 = 19 characters.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.Lst63101_Mode->item(i)->text().size(), 19);
    // Index 5 is the last position that has a list row. The zero at index 6 agrees with the 00
    // byte that the external timing test expects for ModeIndex 6.
    EXPECT_EQ(w.ModeTable[5], 0xA5);
    EXPECT_EQ(w.ModeTable[6], 0);
    EXPECT_EQ(w.LstMode2->currentRow(), 0);
    EXPECT_EQ(w.txtInterval->text(), "120");
    EXPECT_EQ(w.txtScale->text(), "15000");
    EXPECT_EQ(lnk::Shared().ReadCount, 2);
    EXPECT_TRUE(panels::PanelState().InternalTiming);
    EXPECT_FALSE(w.Label17->isVisible());
    EXPECT_FALSE(w.LblCommTest->isVisible());
    ASSERT_EQ(w.CboIntTime[5]->count(), 101);
    EXPECT_EQ(w.CboIntTime[5]->currentText(), "40");
    // The time axis counts samples until an interval is confirmed.
    const auto& P = panels::PanelState();
    // The labels rise by 40 per division, so the tenth reads 10 * 40 = 400.
    EXPECT_EQ(P.TimeLabels[0], "0");
    EXPECT_EQ(P.TimeLabels[1], "40");
    EXPECT_EQ(P.TimeLabels[10], "400");
    EXPECT_EQ(P.ValueLabels[10], "15000");
    EXPECT_EQ(w.LstDeviceSel->count(), 9);
    EXPECT_EQ(w.lst_MainOptions->count(), 6);
    EXPECT_TRUE(w.FrmDevice->isVisible() && w.frmMode->isVisible() && w.frmTimeBase->isVisible());
    EXPECT_EQ(w.ShpAttach->fillColorIndex(), panels::ColorFail());
    EXPECT_TRUE(w.CommandButton1->isVisible());
    EXPECT_EQ(w.CommandButton1->text(), "Exit");
}

// The position chosen in the list picks the byte, and one click has to update the chip, the byte
// box, the register label, the interval and the diode list together. ModeIndex is already 0 after
// the load, so the first case also shows that choosing the same position again still writes.
TEST_F(Tsr63101Settings, EachModeListPositionWritesItsByte) {
    struct Case {
        int row;
        const char* request;
        const char* byte;
        const char* interval;
        int diodeRow;
    };
    // Only byte 08 goes with interval 240. Rows 3 and 4 move the diode list to rows 1 and 2, and
    // the other rows put it back to 0.
    const Case cases[] = {
        {0, "OUT 2 00 88 8C 00", "8C", "120", 0}, {1, "OUT 2 00 88 0C 00", "0C", "120", 0},
        {2, "OUT 2 00 88 00 00", "00", "120", 0}, {3, "OUT 2 00 88 04 00", "04", "120", 1},
        {4, "OUT 2 00 88 08 00", "08", "240", 2}, {5, "OUT 2 00 88 A5 00", "A5", "120", 0},
    };
    frmTSR63101& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared on each pass so that the request list and the open count below cover this one
        // click.
        clearTrace();
        // No case expects 77, so the interval check passes only if the click really rewrites the
        // box, even where two neighbouring cases both give 120.
        w.txtInterval->setText(QStringLiteral("77"));
        clickRow(w.Lst63101_Mode, c.row);
        EXPECT_EQ(requests(), std::vector<std::string>{c.request});
        EXPECT_EQ(opens(), 1) << "the write opens and closes a link of its own";
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_EQ(w.ModeIndex, c.row);
        EXPECT_EQ(w.txtModeByte->text(), c.byte);
        EXPECT_EQ(w.lblRegSet->text(), QStringLiteral("Control Register set to %1 Hex").arg(c.byte));
        EXPECT_EQ(textColor(w.lblRegSet), QColor(Qt::black));
        EXPECT_EQ(w.txtInterval->text(), c.interval);
        EXPECT_EQ(lnk::Shared().ReadCount, 2);
        EXPECT_EQ(w.LstMode2->currentRow(), c.diodeRow);
        // Compares what the simulated chip received with the window's own table, independently of
        // the request text.
        EXPECT_EQ(chip->mode(), w.ModeTable[c.row]);
        // The loop-back entry is not an external time base: that option is not offered.
        EXPECT_TRUE(w.OptTimeBase.Value(0));
        EXPECT_FALSE(w.OptTimeBase[1]->isEnabled());
    }
}

// Positions 6 and 7 have no row in the six-entry list, so the test sets ModeIndex directly and
// calls the handler. Both send 00, the same byte as row 2; what sets them apart is the read count
// of 4 instead of 2 and the extra reading controls.
TEST_F(Tsr63101Settings, TheExternalTimingPositionsReadTheCounterToo) {
    frmTSR63101& w = open();
    for (int index : {6, 7}) {
        SCOPED_TRACE(index);
        clearTrace();
        w.ModeIndex = static_cast<int16_t>(index);
        w.cmdSetMode_Click();
        EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 88 00 00"});
        EXPECT_EQ(lnk::Shared().ReadCount, 4);
        EXPECT_FALSE(panels::PanelState().InternalTiming);
        EXPECT_TRUE(w.Label17->isVisible());
        EXPECT_TRUE(w.txtReading2->isVisible());
    }
    // The internal time base maps them back to their diode.
    w.OptTimeBase_Click(0);
    // The loop leaves ModeIndex at 7, so this covers the way back from 7 to 4, which writes 08 as
    // list row 4 does.
    EXPECT_EQ(w.ModeIndex, 4);
    // The trace still holds the request from the last pass, hence the look at the final entry
    // only.
    EXPECT_EQ(requests().back(), "OUT 2 00 88 08 00");
    EXPECT_EQ(lnk::Shared().ReadCount, 2);
    EXPECT_FALSE(w.Label17->isVisible());
}

TEST_F(Tsr63101Settings, TheNineAddressesAndTheRequestsThatFollow) {
    // Bus addresses with the read bit clear: 0x82 is the 7-bit address 41 shifted left by one, and
    // reading uses 0x83. Rows 0 and 5 share 0x88.
    const uint8_t writes[] = {0x88, 0x80, 0x82, 0x84, 0x86, 0x88, 0x8A, 0x8C, 0x8E};
    frmTSR63101& w = open();
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        clearTrace();
        clickRow(w.LstDeviceSel, row);
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(lnk::Shared().I2cWriteAddr, writes[row]);
        EXPECT_EQ(lnk::Shared().I2cReadAddr, writes[row] + 1);
        EXPECT_EQ(w.txtI2cXmitAdr->text(), QString::number(writes[row], 16).toUpper());
        EXPECT_EQ(w.txtI2CAddr->text(), QString::number(writes[row] / 2, 16).toUpper());
    }
    EXPECT_EQ(w.LstDeviceSel->item(2)->text(), "TSR63102 ADR-41");
    // The loop ends on row 8, so the chip is placed at 41 and row 2 is chosen again before the
    // mode write that has to reach it.
    mountChip(0x41);
    clickRow(w.LstDeviceSel, 2);
    clearTrace();
    clickRow(w.Lst63101_Mode, 3);
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 82 04 00"});
    EXPECT_EQ(chip->mode(), 0x04);
}

TEST_F(Tsr63101Settings, ModeOptionsToggleTheLedsAndWriteTheirMode) {
    frmTSR63101& w = open();
    // Diode row 1 stands for ModeIndex 3. The first option below moves the index to 0, and going
    // back to option 0 must restore 3 from this list and write 04 again.
    clickRow(w.LstMode2, 1);  // diode 2 written
    clearTrace();
    w.OptMode[1]->click();
    EXPECT_FALSE(w.LstMode2->isVisible());
    EXPECT_EQ(w.ModeIndex, 0);
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 88 8C 00"});
    EXPECT_EQ(lines("OUT 1").size(), 1u) << "both adapter LEDs flipped and sent";

    clearTrace();
    w.OptMode[0]->click();
    EXPECT_TRUE(w.LstMode2->isVisible());
    EXPECT_EQ(w.ModeIndex, 3);
    EXPECT_EQ(w.Lst63101_Mode->currentRow(), 3);
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 88 04 00"});
}

TEST_F(Tsr63101Settings, LoopBackTestGoodOnTheChipFailAtAnEmptyAddress) {
    frmTSR63101& w = open();
    w.OptMode[2]->click();
    // The mode write comes first, then two identical rounds: A5 sent to the write address 88,
    // followed by a request to the read address 89.
    EXPECT_EQ(requests(), (std::vector<std::string>{"OUT 2 00 88 A5 00", "OUT 2 00 88 A5", "OUT 2 02 89",
                                                    "OUT 2 00 88 A5", "OUT 2 02 89"}));
    EXPECT_EQ(opens(), 2) << "the LEDs' exchange, then one link held for the whole test";
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(w.LstMode2->isVisible());
    EXPECT_TRUE(w.LblCommTest->isVisible());
    EXPECT_EQ(w.LblCommTest->text(), "Good");
    EXPECT_EQ(w.LblCommTest->palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_EQ(w.txtADHex->text(), "A5A5");
    EXPECT_FALSE(w.OptMode.Value(2)) << "deselected, so the next click tests again";
    EXPECT_EQ(w.ModeIndex, 5);
    EXPECT_EQ(chip->mode(), 0xA5) << "the chip stays in loop-back mode";

    clickRow(w.LstDeviceSel, 1);  // nothing answers at 40
    clearTrace();
    w.OptMode[2]->click();
    // A failing test still goes through all five requests; it does not stop at the first one left
    // unanswered.
    EXPECT_EQ(requests().size(), 5u);
    EXPECT_EQ(w.LblCommTest->text(), "Fail");
    EXPECT_EQ(w.LblCommTest->palette().color(QPalette::Window), QColor(255, 0, 0));
}

TEST_F(Tsr63101Settings, AFailedModeWriteShowsTheByteButNotTheRegisterAsSet) {
    frmTSR63101& w = open();
    // One time-out is armed, so the first click uses it up and the second click on the same row
    // succeeds. The byte box follows the choice at once, while the register label waits for a
    // write that worked.
    backend->injectTimeOuts(1);
    clickRow(w.Lst63101_Mode, 2);
    EXPECT_EQ(w.txtModeByte->text(), "00");
    EXPECT_EQ(w.lblRegSet->text(), "Control Register Not Initialized");
    EXPECT_EQ(w.ShpAttach->fillColorIndex(), panels::ColorFail());
    clickRow(w.Lst63101_Mode, 2);
    EXPECT_EQ(w.lblRegSet->text(), "Control Register set to 00 Hex");
}

TEST_F(Tsr63101Settings, OptionPagesShowOneFrameAndTheLastThreeNothing) {
    frmTSR63101& w = open();
    struct Case {
        int row;
        bool device, mode, timeBase;
    };
    // The rows are clicked in order on one window. Row 0 has to hide two of the three frames shown
    // at load, and rows 3 to 5 must keep the time base frame that row 2 left visible.
    const Case cases[] = {{0, true, false, false}, {1, false, true, false}, {2, false, false, true},
                          {3, false, false, true}, {4, false, false, true}, {5, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        clickRow(w.lst_MainOptions, c.row);
        EXPECT_EQ(w.FrmDevice->isVisible(), c.device);
        EXPECT_EQ(w.frmMode->isVisible(), c.mode);
        EXPECT_EQ(w.frmTimeBase->isVisible(), c.timeBase);
    }
}

TEST_F(Tsr63101Settings, ExitPressedWhileAModeWriteOpensItsLinkSendsNothingMore) {
    frmTSR63101& w = open();
    clearTrace();
    bool exited = false;
    forms::SetYieldHook([&] {
        // Waits for the moment the link is being opened, and acts only once.
        if (exited || !lnk::Link().OpenInProgress) return;
        // Set before the click, so that a yield during Exit cannot press the button a second time.
        exited = true;
        w.CommandButton1->click();
    });
    w.cmdSetMode->click();
    // The hook holds references to locals of this test and must be gone before they are.
    forms::SetYieldHook(nullptr);
    // Without this, the empty request list below could pass with Exit never pressed during the
    // open.
    ASSERT_TRUE(exited);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_EQ(requests(), std::vector<std::string>{}) << "the mode write went out after Exit";
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

}  // namespace
}  // namespace t101test
