// The register panel and register access of the TSR63118 window: what each button and write box
// sends, what the read-backs show, the mismatch mark and the blink rule.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "panel_fixture.h"

using paneltest::PanelFixture;

namespace {

constexpr int kLightGreen = 10, kGreen = 2, kLightRed = 12, kBlack = 0;

void loseFocus(QWidget* box) {
    QFocusEvent e(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(box, &e);
}

class Tsr63118Registers : public PanelFixture {
protected:
    frmTSR63118& openDeveloper() {
        frmTSR63118& w = open();
        w.Label13_DblClick();
        clearTrace();
        return w;
    }
};

TEST_F(Tsr63118Registers, WriteBoxesFollowTheEntryRules) {
    frmTSR63118& w = openDeveloper();
    auto& P = panels::PanelState();
    auto* box5 = w.Frame2->txtRegHex[5];

    typeAndEnter(box5, "a5");
    EXPECT_EQ(box5->text(), "A5");
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 89 05 A5"});
    EXPECT_EQ(chip->reg(5), 0xA5);
    EXPECT_EQ(P.RegShadow[5], 0xA5);
    EXPECT_EQ(w.Frame2->ShpIndwr[5]->fillColorIndex(), kLightGreen);

    // Out of range and too long to convert both become 00, and 00 is written.
    for (const char* text : {"1ff", "1FFFFF"}) {
        SCOPED_TRACE(text);
        clearTrace();
        typeAndEnter(box5, text);
        EXPECT_EQ(box5->text(), "00");
        EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 89 05 00"});
        EXPECT_EQ(P.RegShadow[5], 0);
    }

    // Register 0: below 50 hex is a one-shot operation.
    clearTrace();
    typeAndEnter(w.Frame2->txtRegHex[0], "4f");
    EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), "4F");
    EXPECT_TRUE(P.OnceMode);
    EXPECT_EQ(requests(), (std::vector<std::string>{"OUT 2 00 89 00 4F", "OUT 2 02 89 00"}));
    typeAndEnter(w.Frame2->txtRegHex[0], "50");
    EXPECT_FALSE(P.OnceMode);
    P.WriteThrough = false;
    clearTrace();
    typeAndEnter(w.Frame2->txtRegHex[0], "20");
    typeAndEnter(w.Frame2->txtRegHex[1], "20");
    EXPECT_TRUE(requests().empty());
    P.WriteThrough = true;

    // The data registers' boxes only take the rules.
    typeAndEnter(w.Frame2->txtRegHex[2], "1ab");
    EXPECT_EQ(w.Frame2->txtRegHex[2]->text(), "00");
    typeAndEnter(w.Frame2->txtRegHex[3], "ab");
    EXPECT_EQ(w.Frame2->txtRegHex[3]->text(), "AB");
    EXPECT_TRUE(requests().empty());

    // Leaving a box keeps two upper-case characters.
    box5->setText("abc");
    loseFocus(box5);
    EXPECT_EQ(box5->text(), "AB");
    // Other keys pass through untouched.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    QCoreApplication::sendEvent(box5, &key);
    EXPECT_EQ(box5->text(), "ABc");
    EXPECT_TRUE(requests().empty());
}

TEST_F(Tsr63118Registers, ReadBacksMarkMismatchesAndBlinkOnEveryAccess) {
    frmTSR63118& w = openDeveloper();
    auto* panel = w.Frame2;

    // Register 4 holds 64 (the low threshold); a box that differs is marked.
    panel->txtRegHex[4]->setText("65");
    panel->cmdRDReg[4]->click();
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 01 89 04"});
    EXPECT_EQ(panel->txtRegRd[4]->text(), "64");
    EXPECT_EQ(panel->ShpIndrd[4]->fillColorIndex(), kLightRed);
    // The next access of a matching register blinks light green, then green.
    panel->txtRegHex[4]->setText("64");
    panel->cmdRDReg[4]->click();
    EXPECT_EQ(panel->ShpIndrd[4]->fillColorIndex(), kLightGreen);
    panel->cmdRDReg[4]->click();
    EXPECT_EQ(panel->ShpIndrd[4]->fillColorIndex(), kGreen);
    EXPECT_EQ(lnk::Shared().ReadCount, 1);

    // One digit against a read-back of 05 is a mismatch: the texts differ.
    chip->setReg(5, 0x05);
    panel->txtRegHex[5]->setText("5");
    panel->cmdRDReg[5]->click();
    EXPECT_EQ(panel->txtRegRd[5]->text(), "05");
    EXPECT_EQ(panel->ShpIndrd[5]->fillColorIndex(), kLightRed);

    // The data register is never marked.
    chip->setReg(3, 0x12);
    panel->txtRegHex[3]->setText("00");
    panel->cmdRDReg[3]->click();
    EXPECT_EQ(panel->txtRegRd[3]->text(), "12");
    EXPECT_NE(panel->ShpIndrd[3]->fillColorIndex(), kLightRed);

    // Register 0 with its interrupt flag: bit 2 alone is left in the transfer buffer.
    chip->setReg(0, 0x24);
    clearTrace();
    w.cmdRead_All->click();
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 02 89 00", "IN 130 02 24 64"}));
    EXPECT_EQ(panel->txtRegRd[0]->text(), "24");
    EXPECT_EQ(panel->ShpIndrd[0]->fillColorIndex(), kLightRed);  // the box holds 00
    EXPECT_EQ(panel->ShpIndrd[1]->fillColorIndex() == kLightRed, false);
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kLightRed);
    EXPECT_EQ(lnk::PipeTransfer().Buffer[1], 0x04);
    EXPECT_EQ(panels::PanelState().LastReadStatus, 2);
    const int statusShape = panel->ShpIndrd[10]->fillColorIndex();
    chip->setReg(0, 0x20);
    w.cmdRead_All->click();
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
    EXPECT_NE(panel->ShpIndrd[10]->fillColorIndex(), statusShape);

    // "Read ADC " and "Read T.B." show the data bytes in the columns 4/5 and 6/7.
    chip->setReg(2, 0x3F);
    chip->setReg(3, 0x0A);
    w.cmdRead_ADC->click();
    EXPECT_EQ(panel->txtRegRd[4]->text(), "3F");
    EXPECT_EQ(panel->txtRegRd[5]->text(), "0A");
    w.cmdReadTB->setEnabled(true);
    w.cmdReadTB->click();
    EXPECT_EQ(panel->txtRegRd[6]->text(), "3F");
    EXPECT_EQ(panel->txtRegRd[7]->text(), "0A");
    EXPECT_EQ(lnk::Shared().ReadCount, 2);
}

TEST_F(Tsr63118Registers, QueuedReadBackSyncTriggerAndAddressList) {
    frmTSR63118& w = openDeveloper();
    auto& P = panels::PanelState();

    // A loop holds the adapter (or a stop request waits): the read-back is queued.
    for (bool collect : {true, false}) {
        lnk::Shared().CollectRunning = collect;
        lnk::Shared().AbortRequested = !collect;
        P.PendingReadBack = P.WritePending = false;
        w.cmdRead_All->click();
        EXPECT_TRUE(P.PendingReadBack);
        EXPECT_TRUE(P.WritePending);
    }
    lnk::Shared().CollectRunning = lnk::Shared().AbortRequested = false;
    EXPECT_TRUE(requests().empty());

    w.cmdSync->click();
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 89 80"});
    EXPECT_EQ(w.ShpInd[12]->fillColorIndex(), kLightGreen);

    clearTrace();
    P.InternalTiming = true;
    w.Trig_TSR6310X();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(P.Triggered);
    P.InternalTiming = false;
    P.Triggered = false;
    w.Trig_TSR6310X();
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 00 89 80"});
    EXPECT_TRUE(P.Triggered);
    EXPECT_EQ(w.ShpInd[12]->fillColorIndex(), kGreen);

    // A click on the list's only entry.
    lnk::Shared().I2cWriteAddr = 0x10;
    QListWidget* list = w.LstDeviceSel;
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QMouseEvent up(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &up);
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x88);
    EXPECT_EQ(lnk::Shared().I2cReadAddr, 0x89);
    EXPECT_EQ(w.txtI2CAddr->text(), "44");
    EXPECT_EQ(w.txtI2cXmitAdr->text(), "88");
}

TEST_F(Tsr63118Registers, TheRecorderAlwaysAsksForBothDataBytes) {
    frmTSR63118& w = openDeveloper();
    auto& P = panels::PanelState();
    chip->setReg(2, 0x02);
    chip->setReg(3, 0x01);

    // After a single-register read ReadCount is 1; the count's high byte must still be read.
    w.Frame2->cmdRDReg[6]->click();
    ASSERT_EQ(lnk::Shared().ReadCount, 1);
    clearTrace();
    P.SampleCount = 7;
    w.Record_Triggered_Light_Count();
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 02 89 02", "IN 130 02 02 01"}));
    EXPECT_EQ(lnk::Shared().ReadCount, 1);
    EXPECT_EQ(P.SampleBuf[7], 258);
    EXPECT_EQ(w.txtReading->text(), " 258");
    EXPECT_EQ(w.txtADDec->text(), "258");
    EXPECT_EQ(w.txtSampleByte[0]->text(), "2");
    EXPECT_EQ(w.txtSampleByte[1]->text(), "02");
    EXPECT_EQ(w.txtSampleByte[2]->text(), "1");
    EXPECT_EQ(w.txtADHex->text(), "102");
    EXPECT_FALSE(P.Triggered);

    // The graph option's count of 4 is sent as it is.
    lnk::Shared().ReadCount = 4;
    clearTrace();
    w.Record_Triggered_Light_Count();
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 04 89 02"});

    // A signed proximity reading in scheme 1 at 16 bits.
    P.ProxMode = true;
    P.ProxScheme = 1;
    P.AdcBits = 16;
    chip->setReg(2, 0xFF);
    chip->setReg(3, 0xFF);
    w.Record_Triggered_Light_Count();
    EXPECT_EQ(P.SampleBuf[7], -1);
    EXPECT_EQ(w.txtReading->text(), "-1");
    EXPECT_EQ(w.txtADDec->text(), "-1");
    EXPECT_EQ(w.txtADHex->text(), "FFFF");
    EXPECT_EQ(P.ReadingSign, -1);
}

TEST_F(Tsr63118Registers, WithoutTheAdapterReadBacksShowZeros) {
    frmTSR63118& w = openDeveloper();
    backend->unplug();
    // As a running loop serves a queued read-back: the failure ends the loop.
    lnk::Shared().CollectRunning = true;
    w.Read_Registers();
    EXPECT_EQ(w.ShpAttach->fillColorIndex(), kLightRed);
    EXPECT_EQ(w.Frame2->txtRegRd[0]->text(), "00");
    EXPECT_EQ(w.Frame2->txtRegRd[1]->text(), "00");
    EXPECT_EQ(panels::PanelState().LastReadStatus, 0);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    // Register 1's box holds 64: marked; register 0's holds 00: not.
    EXPECT_EQ(w.Frame2->ShpIndrd[1]->fillColorIndex(), kLightRed);
    EXPECT_NE(w.Frame2->ShpIndrd[0]->fillColorIndex(), kLightRed);
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
}

}  // namespace
