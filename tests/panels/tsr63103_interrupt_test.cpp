// The TSR63103/4 window's reset, interrupt limits, interrupt flag and pin through the simulated
// board, on the fake clock.
#include "lightonly_fixture.h"

namespace lotest {
namespace {

using Lines = std::vector<std::string>;

class Tsr63103Interrupt : public LightOnlyFixture {
protected:
    // Goes through the register's hex box and Enter, so a test changes a chip register the way a
    // user does and the window's own boxes stay in step with it.
    void write(frmTSR63103& w, int reg, const QString& hex) { typeAndEnter(w.txtRegHex[reg], hex); }
};

TEST_F(Tsr63103Interrupt, ResetPulsesTheCommandRegisterOnTheClock) {
    frmTSR63103& w = open();
    QString captionAtFirstWrite;
    // The callback holds locals by reference and runs while the click below is still in progress,
    // so the yield hook is cleared as soon as the click returns.
    timeTrace([&] {
        // The isEmpty() test keeps the first caption seen once a command write is in the trace;
        // the caption has changed back by the time the click returns, so it has to be caught here.
        if (captionAtFirstWrite.isEmpty() && !timedLines("OUT 2 00 88 00").empty())
            captionAtFirstWrite = w.cbReset->text();
    });
    const uint32_t t0 = clock.nowMs();
    w.cbReset->click();
    forms::SetYieldHook(nullptr);

    const auto writes = timedLines("OUT 2 00 88 00");
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].line, "OUT 2 00 88 00 40");
    EXPECT_EQ(writes[1].line, "OUT 2 00 88 00 80");
    EXPECT_EQ(writes[0].ms, t0);
    // The fake clock makes the times exact: 250 ms from the first write to the second and 50 ms
    // after it, so the click takes 300 ms in all.
    EXPECT_EQ(writes[1].ms - writes[0].ms, 250u);
    EXPECT_EQ(clock.nowMs() - writes[1].ms, 50u);
    // Each write reads back.
    EXPECT_EQ(requests(), (Lines{"OUT 2 00 88 00 40", "OUT 2 02 89 02", "OUT 2 02 89 00", "OUT 2 00 88 00 80",
                                 "OUT 2 02 89 02", "OUT 2 02 89 00"}));
    EXPECT_EQ(captionAtFirstWrite, "Resetting ADC");
    EXPECT_EQ(w.cbReset->text(), "Reset");
    // The first write, 40, sets the bit this check box stands for; the closing 80 clears it again,
    // so the box must end unchecked.
    EXPECT_EQ(w.ChkCommand.Value(3), 0);
    EXPECT_EQ(w.txtRegHex[0]->text(), "80");
    EXPECT_EQ(chip->reg(0), 0x80);
}

TEST_F(Tsr63103Interrupt, LimitBoxesTakeMultiplesOf256WithinTheirRange) {
    frmTSR63103& w = open();
    // Both messages are compared character for character, spelling and spacing included, so a
    // change here must go together with the window's text.
    const std::string high = "Hign Interrupt Limit must be  => 256 and < =65280";
    const std::string low = "Low Interrupt Limit must be 0, => 256 and < =65280";
    // A limit register holds the limit divided by 256, rounded down, and an accepted entry is put
    // back as that multiple: 300 gives 01 and the box shows 256, 65300 gives FF and 65280. The
    // rows run in order on one window, and a refused entry leaves the register box as the row
    // before left it: after 300, the refused 100 still shows 01, while the limit box falls back to
    // 65280. The low limit takes 100 as 0 without a message.
    const struct {
        bool isHigh;
        const char* typed;
        const char* box;     // the limit box afterwards
        const char* regBox;  // txtRegHex(2) or (3) afterwards
        std::string write;   // empty: nothing sent
        std::string message;
    } cases[] = {
        {true, "65280", "65280", "FF", "OUT 2 00 88 02 FF", ""},
        {true, "300", "256", "01", "OUT 2 00 88 02 01", ""},
        {true, "100", "65280", "01", "", high},
        {true, "70000", "65280", "01", "", high},
        {true, "65300", "65280", "FF", "OUT 2 00 88 02 FF", ""},
        {true, "abc", "abc", "FF", "OUT 2 00 88 02 FF", ""},  // not numeric: written again as it stands
        {true, "99999999999", "65280", "FF", "", high},
        {false, "0", "0", "00", "OUT 2 00 88 03 00", ""},
        {false, "4096", "4096", "10", "OUT 2 00 88 03 10", ""},
        {false, "100", "0", "00", "OUT 2 00 88 03 00", ""},
        {false, "-256", "0", "00", "", low},
        {false, "65281", "65280", "FF", "OUT 2 00 88 03 FF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.isHigh ? "high " : "low ") + c.typed);
        // Trace and prompts are emptied for each row, so what is checked belongs to one entry; the
        // window's boxes are carried over on purpose.
        clearTrace();
        dialogs.clear();
        QLineEdit* box = c.isHigh ? w.txtIUpperLimit : w.txtILowerLimit;
        typeAndEnter(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), c.box);
        EXPECT_EQ(w.txtRegHex[c.isHigh ? 2 : 3]->text(), c.regBox);
        const Lines r = requests();
        if (c.write.empty()) {
            EXPECT_TRUE(r.empty());
        } else {
            ASSERT_FALSE(r.empty());
            // Just the first request is compared, so the requests that may follow the write do not
            // matter here.
            EXPECT_EQ(r.front(), c.write);
        }
        const std::vector<QString> prompts = dialogs.prompts();
        if (c.message.empty()) {
            EXPECT_TRUE(prompts.empty());
        } else {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0].toStdString(), c.message);
        }
    }
}

TEST_F(Tsr63103Interrupt, AKeyInALimitBoxCancelsItsQueuedWrite) {
    frmTSR63103& w = open();
    auto& P = panels::PanelState();
    // As while a loop holds the adapter.
    lnk::Shared().CollectRunning = true;
    // 512 / 256 = 2, so the register box shows 02 at once although nothing has been sent; the
    // write itself waits behind the two pending flags.
    typeAndEnter(w.txtIUpperLimit, "512");
    EXPECT_TRUE(P.PendingHighLimitWrite);
    EXPECT_TRUE(P.WritePending);
    EXPECT_EQ(w.txtRegHex[2]->text(), "02");
    EXPECT_TRUE(requests().empty());
    // A single key without Enter is enough to withdraw the queued high limit, since the text it
    // was made from is no longer what the box holds.
    typeKey(w.txtIUpperLimit, Qt::Key_5, QStringLiteral("5"));
    EXPECT_FALSE(P.PendingHighLimitWrite);
    // The flag was raised by hand, so no loop is there to lower it; left standing, it would make
    // later writes queue as well.
    lnk::Shared().CollectRunning = false;
}

TEST_F(Tsr63103Interrupt, FlagAndPinAfterThePersistenceCount) {
    frmTSR63103& w = open();
    // The persistence code sits in the low two bits of R1 and selects how many results in a row it
    // takes to raise the interrupt.
    const struct {
        int persistence;
        int results;
    } cases[] = {{0, 1}, {1, 4}, {2, 8}, {3, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.results) + " results");
        // The chip is mounted anew while the window stays open, so that no result or flag of the
        // previous row counts towards this one.
        mountChip();
        write(w, 1, lnk::Hex2(uint32_t(c.persistence)));
        write(w, 2, "10");  // 4096 counts, below the scene's 32768
        write(w, 0, "80");  // conversions start here
        // A result takes 100 ms. This stops one short of the count: for 16 results it advances
        // 1500 ms, and the further 100 ms below bring the sixteenth. For a count of 1 it advances
        // nothing.
        clock.advanceUs(100000 * uint64_t(c.results - 1));
        w.cmdRead_All->click();
        w.cmdSample_Portb->click();
        EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack) << "one result short";
        EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kBlack);
        EXPECT_EQ(w.txtPbInt->text(), "FF");
        clock.advanceUs(100000);
        w.cmdRead_All->click();
        EXPECT_EQ(w.ShpINt->fillColorIndex(), kLightRed);
        // The flag is bit 20 of R1, read back together with the persistence code: code 2 gives 22.
        EXPECT_EQ(w.txtRegRd[1]->text(), lnk::Hex2(uint32_t(0x20 | c.persistence)));
        EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kBlack) << "the pin shape waits for a sample";
        clearTrace();
        w.cmdSample_Portb->click();
        // The pin sample is an OUT 1 exchange and does not appear in requests(), which is why that
        // list is expected to be empty right after it.
        EXPECT_EQ(lines("OUT 1 "), (Lines{"OUT 1 00 00 00 00 02"}));
        EXPECT_TRUE(requests().empty());
        EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kLightRed);
        // FF and 7F differ in the top bit alone: the interrupt line is active low, so a clear bit
        // 7 means asserted.
        EXPECT_EQ(w.txtPbInt->text(), "7F");

        // "Clear Int": the command, then the read-back; the flag follows at once, the pin only
        // the next sample.
        clearTrace();
        w.cmdClearInt->click();
        EXPECT_EQ(requests(), (Lines{"OUT 2 00 88 40", "OUT 2 02 89 02", "OUT 2 02 89 00"}));
        EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
        EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kLightRed);
        w.cmdSample_Portb->click();
        EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kBlack);
        EXPECT_FALSE(chip->interruptFlag());
    }
    // "Clear Interrupt" when idle: the clear with its read-back, then the pin.
    clock.advanceUs(100000);
    clearTrace();
    w.cmdClrInt->click();
    // Taken with lines() instead of requests(), which would leave out the closing pin sample that
    // sets this button apart from cmdClearInt.
    EXPECT_EQ(lines("OUT "),
              (Lines{"OUT 2 00 88 40", "OUT 2 02 89 02", "OUT 2 02 89 00", "OUT 1 00 00 00 00 02"}));
}

// Either window's pin sample (its own exchange, or the GPIO window's) shows the line asserted
// when the reply does not come.
class LightOnlyPin : public LightOnlyWindows {};

TEST_P(LightOnlyPin, AFailedPinReadShowsTheLineAsserted) {
    panels::lo::LightOnlyWindow& w = open();
    backend->injectTimeOuts(2);
    w.cmdSample_Portb->click();
    // The box falls to 00 without a reply. Its bit 7 is clear, just as in 7F, so the shape turns
    // red as for a real interrupt.
    EXPECT_EQ(w.txtPbInt->text(), "00");
    EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kLightRed);
}

// A TEST_P body runs only for an instantiated suite, so a new parameterised suite needs such a
// line too.
LUXBENCH_LIGHTONLY_WINDOWS(LightOnlyPin);

TEST_F(Tsr63103Interrupt, ReadBacksBlinkAndMarkWhatDiffers) {
    frmTSR63103& w = open();
    write(w, 0, "81");
    clearTrace();
    w.cmdRead_All->click();
    // Shapes 4 to 7 belong to registers 0 to 3. The read-back after the write above was the first
    // read, and a matching register changes between the two greens with each further read.
    for (int i = 4; i <= 7; ++i) EXPECT_EQ(w.ShpInd[i]->fillColorIndex(), kGreen) << "second read " << i;
    w.cmdRead_All->click();
    for (int i = 4; i <= 7; ++i) EXPECT_EQ(w.ShpInd[i]->fillColorIndex(), kLightGreen) << "third read " << i;
    // The box says 80, the chip holds 81: marked until a read agrees again.
    w.txtRegHex[0]->setText(QStringLiteral("80"));
    w.cmdRead_All->click();
    EXPECT_EQ(w.ShpInd[4]->fillColorIndex(), kLightRed);
    // The other registers go on blinking while R0 is marked, so this fourth read is dark green
    // again.
    EXPECT_EQ(w.ShpInd[5]->fillColorIndex(), kGreen);
    w.txtRegHex[0]->setText(QStringLiteral("81"));
    w.cmdRead_All->click();
    // The fifth read: R0 rejoins the others in the same phase instead of starting its blink
    // afresh.
    EXPECT_EQ(w.ShpInd[4]->fillColorIndex(), kLightGreen);
}

TEST_F(Tsr63103Interrupt, PollBoxSwitchesATimerWithNoWorkHere) {
    frmTSR63103& w = open();
    w.ChkIpol->click();
    EXPECT_TRUE(w.TimerIPol->Enabled());
    EXPECT_EQ(w.ChkIpol->text(), "Polling INT Via Register");
    // Runs a tick directly, without waiting for the interval, so the empty trace below is not just
    // a timer that has not yet expired.
    w.TimerIPol->Fire();
    EXPECT_TRUE(lines("OUT ").empty()) << "its ticks do nothing in this window";
    // Painted by hand because the ticks leave the shape alone; otherwise the black found after the
    // second click would prove nothing.
    panels::Paint(w.ShpISample, kLightGreen);
    w.ChkIpol->click();
    EXPECT_FALSE(w.TimerIPol->Enabled());
    EXPECT_EQ(w.ChkIpol->text(), "Check to enable Interrupt Polling");
    EXPECT_EQ(w.ShpISample->fillColorIndex(), kBlack);
}

}  // namespace
}  // namespace lotest
