// The TSR63113 window's register work through its window-owned transfers: the writers' links,
// the check boxes and modes kept in step, "Measure" during a loop, CountHighMax, the limit
// ceiling, "Clear Int" and "Read Regs", the pin through the GPIO window and the register poll.
#include "lightonly_fixture.h"

namespace lotest {
namespace {

using Lines = std::vector<std::string>;

class Tsr63113Registers : public LightOnlyFixture {
protected:
    const At at{frmTSR63113::ChipTable()};
    const Lines kReadBack{at.read("02", "02"), at.read("02", "00")};

    frmTSR63113& openQuiet() {
        frmTSR63113& w = open113();
        clearTrace();
        lnk::ClearLogForTests();
        return w;
    }
    // As while a loop holds the adapter.
    void holdLink(bool collecting) {
        frmI2C_General::Default().cmdUSBConnect_Click();
        lnk::Shared().KeepConnected = true;
        lnk::Shared().CollectRunning = collecting;
        clearTrace();
    }
    void releaseLink() {
        lnk::Shared().CollectRunning = false;
        lnk::Shared().KeepConnected = false;
        frmI2C_General::Default().cmdUSBDisconnect_Click();
    }
};

TEST_F(Tsr63113Registers, EveryWriterOpensItsLinkAndTheReadBackClosesIt) {
    frmTSR63113& w = openQuiet();
    const struct {
        QPushButton* button;
        std::string write;
    } cases[] = {{w.cmdSetCommand, at.write("00 88")},
                 {w.cmdSetControl, at.write("01 00")},
                 {w.cmdSetIntHigh, at.write("02 FF")},
                 {w.cmdSetIntLow, at.write("03 00")},
                 {w.cmdClearInt, at.write("40")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        clearTrace();
        lnk::ClearLogForTests();
        watchLink([&] { c.button->click(); });
        // The read-back comes before the only close: the link is never reopened for it.
        EXPECT_EQ(linkLog, (Lines{"open", c.write, kReadBack[0], kReadBack[1], "close"}));
        EXPECT_EQ(alreadyOpened(), 2);
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
}

TEST_F(Tsr63113Registers, ReadRegsConnectsItselfAndLeavesTheLinkOpenWhileAStopIsRequested) {
    frmTSR63113& w = openQuiet();
    watchLink([&] { w.cmdRead_All->click(); });
    EXPECT_EQ(linkLog, (Lines{"open", kReadBack[0], kReadBack[1], "close"}));
    EXPECT_EQ(alreadyOpened(), 1);

    clearTrace();
    lnk::Shared().AbortRequested = true;
    w.cmdRead_All->click();
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(panels::PanelState().PendingReadBack);
    EXPECT_TRUE(lnk::Link().UsbOpened) << "the next operation that disconnects closes it";
    w.cmdEndSampling->click();
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

// The data read and the trigger open and close the link themselves when no loop holds it.
TEST_F(Tsr63113Registers, TheDataReadAndTheTriggerConnectThemselves) {
    frmTSR63113& w = openQuiet();
    w.ChkCommand[2]->click();  // external timing: the trigger sends the end-of-conversion command
    clearTrace();
    watchLink([&] { w.Trig_TSR6310X(); });
    EXPECT_EQ(linkLog, (Lines{"open", at.write("80"), "close"}));
    EXPECT_TRUE(panels::PanelState().Triggered);
    watchLink([&] { w.Record_Triggered_Light_Count(); });
    EXPECT_EQ(linkLog, (Lines{"open", at.read("04", "04"), "close"}));
    EXPECT_FALSE(panels::PanelState().Triggered);
    EXPECT_EQ(opens(), 2);
}

TEST_F(Tsr63113Registers, CheckBoxesAndModesKeepEachOtherInStep) {
    frmTSR63113& w = openQuiet();
    const struct {
        const char* name;
        std::function<void()> act;
        const char* r0;  // the chip's register 0 afterwards
        int gpioWrites;  // LED flips sent through the GPIO window
        bool measure, modeMeasure, modePowerDown;
        int resetBox, powerBox;
    } cases[] = {
        {"Reset ADC checked", [&] { w.ChkCommand[0]->click(); }, "08", 0, false, false, false, 1, 0},
        {"Reset ADC unchecked", [&] { w.ChkCommand[0]->click(); }, "88", 0, false, false, false, 0, 0},
        {"Power Down checked", [&] { w.ChkCommand[1]->click(); }, "C8", 1, false, false, true, 0, 1},
        {"Power Down unchecked", [&] { w.ChkCommand[1]->click(); }, "88", 0, false, false, false, 0, 0},
        {"Power Down mode", [&] { w.OptMode[1]->click(); }, "C8", 1, false, false, true, 0, 1},
        {"Measure after Power Down", [&] { w.OptMode[0]->click(); }, "88", 1, true, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearTrace();
        c.act();
        EXPECT_EQ(lnk::Hex2(chip->reg(0)), c.r0);
        EXPECT_EQ(w.txtRegHex[0]->text(), c.r0);
        EXPECT_EQ(int(lines("OUT 1 ").size()), c.gpioWrites);
        EXPECT_EQ(w.OptMeasure.Value(2), c.measure);
        EXPECT_EQ(w.OptMode.Value(0), c.modeMeasure);
        EXPECT_EQ(w.OptMode.Value(1), c.modePowerDown);
        EXPECT_EQ(w.ChkCommand.Value(0), c.resetBox);
        EXPECT_EQ(w.ChkCommand.Value(1), c.powerBox);
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
    // Reset the ADC: nothing else changes; "Measure" then writes 0x88 back with the boxes clear.
    w.ChkCommand[0]->click();
    clearTrace();
    w.OptMode[0]->click();
    EXPECT_EQ(requests().back(), at.read("02", "00"));
    EXPECT_EQ(chip->reg(0), 0x88);
    EXPECT_EQ(w.ChkCommand.Value(0), 0);
    EXPECT_TRUE(w.OptMeasure.Value(2));
}

TEST_F(Tsr63113Registers, MeasureWritesAtOnceDuringALoopWhileTheBoxesQueue) {
    frmTSR63113& w = openQuiet();
    w.ChkCommand[1]->click();  // 0xC8
    holdLink(true);
    w.OptMode[0]->click();
    // The box's change is queued for the loop; the last write goes out at once, without a
    // read-back while the collection runs, and takes the queued write along.
    EXPECT_EQ(requests(), (Lines{at.write("00 88")}));
    EXPECT_EQ(chip->reg(0), 0x88);
    EXPECT_EQ(w.ChkCommand.Value(1), 0);
    EXPECT_FALSE(panels::PanelState().PendingCommandWrite);
    EXPECT_EQ(opens(), 0);
    releaseLink();
}

TEST_F(Tsr63113Registers, ResolutionSetsCountHighMaxBeforeItsWrite) {
    frmTSR63113& w = openQuiet();
    const struct {
        int option;
        int highMax;
        const char* r0;
    } steps[] = {{1, 7, "89"}, {2, 7, "8A"}, {3, 7, "8B"}, {0, 127, "88"}, {2, 127, "8A"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(w.OptITime[s.option]->text().toStdString());
        int atWrite = -1;
        clearTrace();
        forms::SetYieldHook([&] {
            if (atWrite < 0 && !requests().empty()) atWrite = panels::PanelState().CountHighMax;
        });
        w.OptITime[s.option]->click();
        forms::SetYieldHook(nullptr);
        EXPECT_EQ(panels::PanelState().CountHighMax, s.highMax);
        EXPECT_EQ(atWrite, s.highMax);
        EXPECT_EQ(requests().front(), at.write("00 " + std::string(s.r0)));
    }
}

TEST_F(Tsr63113Registers, LimitBoxesStopAt32512AndTheRegisterBoxDoesNot) {
    frmTSR63113& w = openQuiet();
    const std::string high = "Hign Interrupt Limit must be  => 256 and < =32512";
    const std::string low = "Low Interrupt Limit must be 0, => 256 and < =32512";
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* after;  // the box afterwards
        std::string write;  // empty: nothing sent
        std::string message;
    } cases[] = {
        {w.txtIUpperLimit, "32512", "32512", at.write("02 7F"), ""},
        {w.txtIUpperLimit, "32768", "32512", "", high},
        {w.txtIUpperLimit, "65280", "32512", "", high},
        {w.txtIUpperLimit, "256", "256", at.write("02 01"), ""},
        {w.txtILowerLimit, "0", "0", at.write("03 00"), ""},
        {w.txtILowerLimit, "32600", "32512", at.write("03 7F"), ""},
        {w.txtILowerLimit, "33000", "0", "", low},
        // The register box writes its byte as it stands and shows it in counts.
        {w.txtRegHex[2], "FF", "FF", at.write("02 FF"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString() + " " + c.typed);
        clearTrace();
        dialogs.clear();
        typeAndEnter(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->text(), c.after);
        if (c.write.empty()) {
            EXPECT_TRUE(requests().empty());
        } else {
            ASSERT_FALSE(requests().empty());
            EXPECT_EQ(requests().front(), c.write);
        }
        const std::vector<QString> prompts = dialogs.prompts();
        ASSERT_EQ(prompts.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(prompts[0].toStdString(), c.message);
        }
    }
    EXPECT_EQ(w.txtIUpperLimit->text(), "65280");
    EXPECT_EQ(chip->reg(2), 0xFF);
}

TEST_F(Tsr63113Registers, DevicePickAndTheMeasurementListSelectLightCount) {
    frmTSR63113& w = openQuiet();
    w.ChkCommand[0]->click();  // deselects "Light Count"
    w.ChkCommand[0]->click();
    ASSERT_FALSE(w.OptMeasure.Value(2));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    clearTrace();
    QCoreApplication::sendEvent(w.LstDeviceSel->viewport(), &release);
    EXPECT_TRUE(w.OptMeasure.Value(2));
    EXPECT_FALSE(w.OptMeasure[0]->isVisibleTo(&w));
    EXPECT_EQ(w.OptMeasure[2]->text(), "Light Count");
    EXPECT_EQ(w.txtI2CAddr->text(), "44");
    EXPECT_EQ(w.txtI2cXmitAdr->text().toStdString(), at.w);
    EXPECT_EQ(lnk::Shared().I2cReadAddr, at.ra);
    EXPECT_EQ(requests().front(), at.write("00 88")) << "selecting it writes bits 3:2 = 10";

    // The list's one entry ends a running loop and selects the option.
    w.ChkCommand[0]->click();
    w.ChkCommand[0]->click();
    lnk::Shared().CollectRunning = true;
    QCoreApplication::sendEvent(w.LstMode2->viewport(), &release);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_TRUE(w.OptMeasure.Value(2));
}

TEST_F(Tsr63113Registers, PinIsSampledThroughTheGpioWindow) {
    frmTSR63113& w = openQuiet();
    w.cmdSample_Portb->click();
    const Lines gpio = lines("OUT 1 ");
    ASSERT_EQ(gpio.size(), 1u);
    EXPECT_NE(gpio[0], "OUT 1 00 00 00 00 02") << "not the reference window's own exchange";
    EXPECT_EQ(gpio[0].size(), std::string("OUT 1 00 00 FF FF").size()) << "the four GPIO bytes";
    EXPECT_EQ(lines("IN 129").size(), 1u);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(w.txtPbInt->text(), "FF");
    EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kBlack);
    EXPECT_FALSE(lnk::Link().UsbOpened);

    // A high limit below the light sets the flag and asserts the line.
    typeAndEnter(w.txtIUpperLimit, "256");
    clock.advanceUs(200000);
    clearTrace();
    w.cmdSample_Portb->click();
    EXPECT_EQ(w.txtPbInt->text(), "7F");
    EXPECT_EQ(w.ShpINTexternal->fillColorIndex(), kLightRed);
}

TEST_F(Tsr63113Registers, PollTicksReadTheFlagOnALinkOfTheirOwn) {
    frmTSR63113& w = openQuiet();
    w.ChkIpol->click();
    ASSERT_TRUE(w.TimerIPol->Enabled());
    EXPECT_EQ(w.ChkIpol->text(), "Polling INT Via Register");
    const int colours[] = {kLightGreen, kGreen, kLightGreen};
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        clearTrace();
        bool fired = false;
        watchLink([&] { fired = w.TimerIPol->Fire(); });
        ASSERT_TRUE(fired);
        EXPECT_EQ(linkLog, (Lines{"open", at.read("02", "00"), "close"}));
        EXPECT_EQ(i2c().back(), "IN 130 02 88 00");
        EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
        EXPECT_EQ(w.ShpISample->fillColorIndex(), colours[tick]);
    }
    typeAndEnter(w.txtIUpperLimit, "256");
    clock.advanceUs(200000);
    w.TimerIPol->Fire();
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kLightRed);

    // The poll's count byte is its own: the data reads of external timing keep theirs.
    w.ChkCommand[2]->click();
    ASSERT_EQ(lnk::Shared().ReadCount, 4);
    w.TimerIPol->Fire();
    EXPECT_EQ(lnk::Shared().ReadCount, 4);

    // A failed poll blacks the flag out and leaves no stop request behind.
    backend->injectTimeOuts(2);
    w.TimerIPol->Fire();
    EXPECT_EQ(w.ShpINt->fillColorIndex(), kBlack);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    clearTrace();
    w.OptGain[1]->click();
    EXPECT_EQ(requests().front(), at.write("01 04")) << "written at once, not queued";

    w.ChkIpol->click();
    EXPECT_FALSE(w.TimerIPol->Enabled());
    EXPECT_EQ(w.ChkIpol->text(), "Check to enable Interrupt Polling");
    EXPECT_EQ(w.ShpISample->fillColorIndex(), kBlack);
    EXPECT_FALSE(w.TimerIPol->Fire());
}

}  // namespace
}  // namespace lotest

namespace lotest {
namespace {

// A poll tick that falls into the yield of an idle write finds the write's link open: it reads
// on it and leaves it to the write, whose bytes then reach the chip.
TEST_F(Tsr63113Registers, APollTickInAnIdleWritesYieldLeavesTheWriteItsLink) {
    frmTSR63113& w = openQuiet();
    w.ChkIpol->click();
    w.txtRegHex[1]->setText(QStringLiteral("0C"));
    bool ticked = false;
    forms::SetYieldHook([&] {
        const auto& rec = lnk::PipeTransfer();
        if (ticked || rec.PipeNum != 2 || rec.Buffer != std::vector<uint8_t>{0, at.wa, 1, 0x0C}) return;
        ticked = w.TimerIPol->Fire();
    });
    w.cmdSetControl->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(ticked);
    const Lines r = requests();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0], at.read("02", "00"));
    EXPECT_EQ(r[1], at.write("01 0C"));
    EXPECT_EQ(chip->reg(1), 0x0C);
    EXPECT_EQ(count(log(), QStringLiteral("Write Pipe failed")), 0);
    EXPECT_EQ(opens(), 1);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

}  // namespace
}  // namespace lotest
