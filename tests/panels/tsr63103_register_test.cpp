// The TSR63103/4 window's register writes and reads through the simulated board: each writer's
// link order, the register boxes' Enter, the option handlers, the device list, "Test Comm" and
// the count byte that the data reads carry over.
#include "lightonly_fixture.h"

namespace lotest {
namespace {

using Lines = std::vector<std::string>;

// The register value a write request ends with.
uint8_t lastByte(const std::string& request) {
    return static_cast<uint8_t>(std::stoi(request.substr(request.size() - 2), nullptr, 16));
}

class Tsr63103Registers : public LightOnlyFixture {
protected:
    const At at{frmTSR63103::ChipTable()};
};

TEST_F(Tsr63103Registers, EachWriterKeepsItsLinkOrder) {
    frmTSR63103& w = open();
    const Lines readBack{at.read("02", "02"), at.read("02", "00")};
    const struct {
        int reg;
        QPushButton* button;
        std::string write;
        int opens;
        int alreadyOpened;  // the read-back's open inside the write's own link
        bool toggleBeforeReadBack;
    } cases[] = {
        {0, w.cmdSetCommand, at.write("00 80"), 1, 1, true},
        {1, w.cmdSetControl, at.write("01 00"), 1, 1, false},
        {2, w.cmdSetIntHigh, at.write("02 FF"), 1, 1, true},
        // Register 3 closes its link first and reads back on one of its own.
        {3, w.cmdSetIntLow, at.write("03 00"), 2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("R" + std::to_string(c.reg));
        clearTrace();
        lnk::ClearLogForTests();
        // The chip holds another value first, so what it holds after is the window's write.
        chip->setReg(uint8_t(c.reg), uint8_t(lastByte(c.write) ^ 0x5A));
        const int before = w.ShpInd[c.reg]->fillColorIndex();
        int atReadBack = -1;
        forms::SetYieldHook([&] {
            const Lines r = requests();
            if (atReadBack < 0 && r.size() >= 2) atReadBack = w.ShpInd[c.reg]->fillColorIndex();
        });
        c.button->click();
        forms::SetYieldHook(nullptr);

        Lines want{c.write};
        want.insert(want.end(), readBack.begin(), readBack.end());
        EXPECT_EQ(requests(), want);
        EXPECT_EQ(opens(), c.opens);
        EXPECT_EQ(alreadyOpened(), c.alreadyOpened);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_NE(w.ShpInd[c.reg]->fillColorIndex(), before) << "each write changes its shape";
        EXPECT_EQ(atReadBack != before, c.toggleBeforeReadBack);
        EXPECT_EQ(chip->reg(uint8_t(c.reg)), lastByte(c.write));
    }
    // The read-back now agrees with every box.
    for (int i = 4; i <= 7; ++i) EXPECT_NE(w.ShpInd[i]->fillColorIndex(), kLightRed) << i;
    // A second write toggles the shape back.
    w.cmdSetCommand->click();
    EXPECT_EQ(w.ShpInd[0]->fillColorIndex(), kGreen);
}

// Both light-only windows write a register box's low byte on Enter, with their read-back.
class LightOnlyRegisterBoxes : public LightOnlyWindows {};

TEST_P(LightOnlyRegisterBoxes, EnterInARegisterBoxWritesItsLowByte) {
    panels::lo::LightOnlyWindow& w = open();
    const At at(chipTable());
    const struct {
        int box;
        const char* typed;
        const char* shown;
        std::string write;
        QLineEdit* limit;
        const char* limitText;
    } cases[] = {
        {0, "1ff", "1FF", at.write("00 FF"), nullptr, nullptr},
        {0, "", "", at.write("00 00"), nullptr, nullptr},
        {0, "zz", "ZZ", at.write("00 00"), nullptr, nullptr},
        {1, "0c", "0C", at.write("01 0C"), nullptr, nullptr},
        // The limit box shows what the register receives.
        {2, "1FF", "1FF", at.write("02 FF"), w.txtIUpperLimit, "65280"},
        {2, "80", "80", at.write("02 80"), w.txtIUpperLimit, "32768"},
        {3, "10", "10", at.write("03 10"), w.txtILowerLimit, "4096"},
        {3, "", "", at.write("03 00"), w.txtILowerLimit, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + " '" + c.typed + "'");
        clearTrace();
        // The chip holds another value first, so what it holds after is the window's write.
        chip->setReg(uint8_t(c.box), uint8_t(lastByte(c.write) ^ 0x5A));
        typeAndEnter(w.txtRegHex[c.box], QString::fromLatin1(c.typed));
        EXPECT_EQ(w.txtRegHex[c.box]->text(), c.shown);
        ASSERT_FALSE(requests().empty());
        EXPECT_EQ(requests().front(), c.write);
        EXPECT_EQ(requests().size(), 3u) << "the write and its read-back";
        EXPECT_EQ(chip->reg(uint8_t(c.box)), lastByte(c.write));
        if (c.limit) {
            EXPECT_EQ(c.limit->text(), c.limitText);
        }
    }
    // Other keys write nothing.
    clearTrace();
    typeKey(w.txtRegHex[0], Qt::Key_A, QStringLiteral("a"));
    EXPECT_TRUE(requests().empty());
}

LUXBENCH_LIGHTONLY_WINDOWS(LightOnlyRegisterBoxes);

TEST_F(Tsr63103Registers, OptionsWriteTheirFieldAtOnceWhenIdle) {
    frmTSR63103& w = open();
    const struct {
        forms::OptionArray* options;
        int index;
        int reg;
        const char* box;
    } cases[] = {
        {&w.OptMeasure, 1, 0, "84"}, {&w.OptMeasure, 2, 0, "88"}, {&w.OptITime, 1, 0, "89"},
        {&w.OptITime, 3, 0, "8B"},   {&w.OptMeasure, 0, 0, "83"}, {&w.OptGain, 3, 1, "0C"},
        {&w.OptGain, 1, 1, "04"},    {&w.OpInt, 2, 1, "06"},      {&w.OpInt, 1, 1, "05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options->objectName().toStdString() + " " + std::to_string(c.index) + " -> " + c.box);
        clearTrace();
        (*c.options)[c.index]->click();
        EXPECT_EQ(w.txtRegHex[c.reg]->text(), c.box);
        const std::string want = at.write("0" + std::to_string(c.reg) + " " + c.box);
        EXPECT_EQ(requests(), (Lines{want, at.read("02", "02"), at.read("02", "00")}));
        EXPECT_EQ(chip->reg(uint8_t(c.reg)), std::stoi(c.box, nullptr, 16));
    }
    // The measurement list selects the option of its row on a mouse release only.
    clearTrace();
    w.LstMode2->setCurrentRow(1);
    EXPECT_TRUE(requests().empty());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.LstMode2->viewport(), &release);
    EXPECT_TRUE(w.OptMeasure.Value(w.LstMode2->currentRow()));
    EXPECT_FALSE(requests().empty());
}

// Every row of the device list: the 7-bit address its entry names ("ADR-41"), twice that as
// the write address of every later request.
TEST_F(Tsr63103Registers, DeviceEntriesGiveTheAddressOfEveryLaterRequest) {
    frmTSR63103& w = open();
    ASSERT_EQ(w.LstDeviceSel->count(), 9);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    for (int row = 0; row < w.LstDeviceSel->count(); ++row) {
        const QString entry = w.LstDeviceSel->item(row)->text();
        SCOPED_TRACE(entry.toStdString());
        const int adr = entry.section(QStringLiteral("ADR-"), 1).toInt(nullptr, 16);
        ASSERT_GE(adr, 0x40);
        const At there(uint8_t(adr * 2));
        clearTrace();
        w.LstDeviceSel->setCurrentRow(row);
        QCoreApplication::sendEvent(w.LstDeviceSel->viewport(), &release);
        EXPECT_TRUE(requests().empty()) << "choosing a device sends nothing";
        EXPECT_EQ(w.txtI2CAddr->text(), lnk::HexU(adr));
        EXPECT_EQ(w.txtI2cXmitAdr->text(), QString::fromStdString(there.w));
        w.cmdSync->click();
        w.cmdRead_All->click();
        EXPECT_EQ(requests(), (Lines{there.write("80"), there.read("02", "02"), there.read("02", "00")}));
    }
    // Nothing answers at 0x40: the read-back is zeros, and the boxes that differ are marked.
    w.LstDeviceSel->setCurrentRow(1);
    QCoreApplication::sendEvent(w.LstDeviceSel->viewport(), &release);
    ASSERT_EQ(w.txtI2CAddr->text(), "40");
    clearTrace();
    w.cmdRead_All->click();
    const At empty(0x80);
    EXPECT_EQ(i2c(), (Lines{empty.read("02", "02"), "IN 130 00", empty.read("02", "00"), "IN 130 00"}));
    EXPECT_EQ(w.txtRegRd[0]->text(), "00");
    EXPECT_EQ(w.ShpInd[4]->fillColorIndex(), kLightRed);
    EXPECT_EQ(w.ShpInd[6]->fillColorIndex(), kLightRed) << "R2: FF written, 00 read";
    EXPECT_EQ(panels::PanelState().LastReadStatus, 0);
}

TEST_F(Tsr63103Registers, TestCommComparesTheWrittenAndTheReadCommandRegister) {
    frmTSR63103& w = open();
    w.OptMode[2]->click();
    // Both LEDs flip and go out on the GPIO pipe, then R0 is written and read back twice.
    EXPECT_EQ(lines("OUT 1 ").size(), 1u);
    EXPECT_EQ(requests(), (Lines{at.write("00 80"), at.read("02", "02"), at.read("02", "00"),
                                 at.read("02", "02"), at.read("02", "00")}));
    EXPECT_TRUE(w.LblCommTest->isVisibleTo(&w));
    EXPECT_EQ(w.LblCommTest->text(), "Good");
    EXPECT_FALSE(w.LstMode2->isVisibleTo(&w));

    // "Measure" shows the list again and flips the LEDs once more; nothing goes to the chip.
    clearTrace();
    w.OptMode[0]->click();
    EXPECT_EQ(lines("OUT 1 ").size(), 1u);
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(w.LstMode2->isVisibleTo(&w));

    // With nothing at the address the comparison fails.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    w.LstDeviceSel->setCurrentRow(3);
    QCoreApplication::sendEvent(w.LstDeviceSel->viewport(), &release);
    w.OptMode[2]->click();
    EXPECT_EQ(w.LblCommTest->text(), "Fail");
}

TEST_F(Tsr63103Registers, DataReadsCarryTheirCountByteOver) {
    frmTSR63103& w = open();
    w.cmdSetCommand->click();
    clock.sleepMs(200);
    // The data read and the trigger rely on their caller's link, as a loop holds it.
    frmI2C_General::Default().cmdUSBConnect_Click();
    lnk::Shared().KeepConnected = true;
    clearTrace();
    w.cmdRead_Measurements->click();
    EXPECT_EQ(lnk::Shared().ReadCount, 4);
    w.Record_Triggered_Light_Count();
    w.Read_Registers();
    w.Record_Triggered_Light_Count();
    EXPECT_EQ(requests(), (Lines{at.read("04", "04"), at.read("04", "04"), at.read("02", "02"),
                                 at.read("02", "00"), at.read("02", "04")}));
    // 500 of 1000 lux at 16 bits.
    EXPECT_EQ(w.txtReading->text(), " 32768");
    EXPECT_EQ(w.txtADHex->text(), "8000");
    EXPECT_EQ(w.txtADDec->text(), "32768");
    EXPECT_EQ(w.txtICycHex->text(), "00") << "a counter of zero";
    EXPECT_EQ(w.txtICYCDec->text(), "0");
    EXPECT_EQ(w.txtRegRd[5]->text(), "80");
    EXPECT_EQ(w.txtRegRd[4]->text(), "00");

    // A count of 5: the high byte unpadded.
    chip->holdData(std::array<uint8_t, 4>{0x05, 0x00, 0x00, 0x00});
    w.Record_Triggered_Light_Count();
    EXPECT_EQ(w.txtADHex->text(), "005");
    EXPECT_EQ(w.txtADDec->text(), "5");
}

}  // namespace
}  // namespace lotest
