// The TSR63113 window's start: the load's writes of registers 0 to 3 with their read-backs, and
// the window as it stands afterwards (its start window row: start_rows_test.cpp).
#include <QApplication>

#include "lightonly_fixture.h"
#include "plot/modwaveform_als.h"

namespace lotest {
namespace {

using Lines = std::vector<std::string>;

// Opens the window on the simulated chip and checks three results of that start: the requests sent
// and the registers they leave, the captions and states of the controls, and the ActiveDeviceForm
// role. Each test reads the outcome from the trace, the shared panel and link state, or the
// widgets, with no control clicked beforehand.
class Tsr63113Load : public LightOnlyFixture {};

TEST_F(Tsr63113Load, WritesRegistersZeroToThreeEachOnItsLinkWithItsReadBack) {
    frmTSR63113& w = open113();
    // A read request holds the count, the read address and the first register: two bytes from
    // register 2, then two from register 0. Address 44 doubled gives 88 for writes, and 89 with
    // the read bit. In the first write below, the first 88 is therefore the address and the last
    // one the value.
    const Lines rb{"OUT 2 02 89 02", "OUT 2 02 89 00"};
    Lines want;
    for (const std::string write :
         {"OUT 2 00 88 00 88", "OUT 2 00 88 01 00", "OUT 2 00 88 02 FF", "OUT 2 00 88 03 00"}) {
        want.push_back(write);
        want.insert(want.end(), rb.begin(), rb.end());
    }
    EXPECT_EQ(requests(), want);
    // Each write opens the link; the read-back's two connects find it open.
    EXPECT_EQ(opens(), 4);
    EXPECT_EQ(alreadyOpened(), 8);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(chip->reg(uint8_t(r)), (std::array<int, 4>{0x88, 0x00, 0xFF, 0x00}[r]));
    QStringList boxes, read;
    for (int r = 0; r < 4; ++r) {
        boxes << w.txtRegHex[r]->text();
        read << w.txtRegRd[r]->text();
    }
    EXPECT_EQ(boxes, (QStringList{"88", "00", "FF", "00"}));
    EXPECT_EQ(read, boxes);
    // Shapes 4 to 7 belong to registers 0 to 3 and turn light red where the read-back differs from
    // the box.
    for (int i = 4; i <= 7; ++i) EXPECT_NE(w.ShpInd[i]->fillColorIndex(), kLightRed) << i;
    // The window-owned transfers never paint the attach shape.
    EXPECT_EQ(w.ShpAttach->fillColorIndex(), kLightGreen);
}

TEST_F(Tsr63113Load, ShowsItsLayoutAndStartState) {
    frmTSR63113& w = open113();
    const auto& P = panels::PanelState();
    // 127 is 0x7F, the highest high byte of a 15-bit count (0x7FFF); the collection records a
    // count above it as 0.
    EXPECT_EQ(P.CountHighMax, 127);
    EXPECT_TRUE(P.InternalTiming);
    // Internal timing reads the two count bytes alone; external timing reads four, with the
    // integration counter.
    EXPECT_EQ(lnk::Shared().ReadCount, 2);
    // The scale is the box plus one, 25000 + 1, while the ten labels climb in steps of 2500.
    EXPECT_EQ(plot::Waveform().ScaleMax, 25001);
    EXPECT_EQ(P.ValueLabels[1], "2500");
    EXPECT_EQ(P.ValueLabels[10], "25000");
    // The limit box starts at 127 * 256 = 32512.
    EXPECT_EQ(w.txtIUpperLimit->text(), "32512");
    ASSERT_EQ(w.LstDeviceSel->count(), 1);
    EXPECT_EQ(w.LstDeviceSel->item(0)->text(), "TSR63113 ADR-44");
    ASSERT_EQ(w.LstMode2->count(), 1);
    EXPECT_EQ(w.LstMode2->item(0)->text(), "Light Count");

    // text() returns a caption as it was set, so the doubled ampersand that Qt draws as one stays
    // doubled here.
    const std::pair<QWidget*, const char*> captions[] = {
        {w.Label22[0], "b000"},
        {w.Label22[3], "b011"},
        {w.Label22[4], "Meas"},
        {w.lblUH[0], "Upper Interrupt Limit b010"},
        {w.lblUH[1], "Lower Interrupt Limit b011"},
        {w.cmdSetCommand, "Write Command Register b000"},
        {w.cmdSetControl, "Write  Control Register b001"},
        {w.cmdSetIntHigh, "Write High Int Limit b010"},
        {w.cmdSetIntLow, "Write Low Int Limit b011"},
        {w.cmdRead_All, "Read Regs b000-011"},
        {w.cmdRead_Measurements, "Read Lux && ICycle b100-111"},
        {w.OptITime[0], "15"},
        {w.OptITime[3], "3"},
        {w.OptGain[0], "2000"},
        {w.OptGain[3], "128000"},
        {w.ChkCommand[0], "Reset ADC"},
        {w.ChkCommand[1], "Power Down"},
        {w.ChkCommand[2], "External Time"},
        {w.OptMeasure[2], "Light Count"},
        {w.Label3, "  Reading             Integration"},
        {w.Label14, "Trig to Record Time"},
        {w.Label6, "Trigger to Trigger Time"},
        {w.cmdStopData, "Stop Real Time Data Acquisition"},
        {w.Command4, " Exit"},
    };
    // A widget that is neither a button nor a label leaves the text empty and fails the
    // comparison.
    for (const auto& [widget, caption] : captions) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(widget)) text = l->text();
        EXPECT_EQ(text, caption) << widget->objectName().toStdString();
    }
    EXPECT_FALSE(w.ChkCommand.Exists(3));
    // isVisibleTo asks whether a widget would show if the window did, so the result does not
    // depend on the window being on screen.
    for (QWidget* shown :
         std::initializer_list<QWidget*>{w.ChkCommand[0], w.ChkCommand[1], w.ChkCommand[2], w.OptMode[1],
                                         w.OptTimeBase[1], w.frmGraphSelect, w.OptMeasure[2], w.Label3})
        EXPECT_TRUE(shown->isVisibleTo(&w)) << shown->objectName().toStdString();
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{w.OptMeasure[0], w.OptMeasure[1], w.Label13, w.txtPbInt,
                                         w.txtSampleByte[1], w.txtSampleByte[2], w.ShpHandleStatus})
        EXPECT_FALSE(hidden->isVisibleTo(&w)) << hidden->objectName().toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.ChkCommand.Value(i), 0);
        EXPECT_FALSE(w.OptGraph[i]->isEnabled());
    }
    EXPECT_TRUE(w.OptMeasure.Value(2));
    EXPECT_TRUE(w.OptMode.Value(0));
    EXPECT_EQ(w.ChkIpol->text(), "Poll Interrupt");
    EXPECT_FALSE(w.TimerIPol->Enabled());
    EXPECT_FALSE(w.Tmr_Integration->Enabled());
}

// Activating the window makes it ActiveDeviceForm again after another window held the role.
TEST_F(Tsr63113Load, ActivationStoresTheWindowAsActiveDeviceForm) {
    frmTSR63113& w = open113();
    frmI2C_General& console = frmI2C_General::Default();
    console.Show();
    // Qt sends an activation only when the active window changes, so the console has to be active
    // before the sensor window is activated again.
    QApplication::setActiveWindow(&console);
    lnk::Link().ActiveDeviceForm = &console;
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(lnk::Link().ActiveDeviceForm.data(), &w);
    // The active window is global to the application; clearing it keeps this test's choice from
    // reaching the next one.
    QApplication::setActiveWindow(nullptr);
}

}  // namespace
}  // namespace lotest
