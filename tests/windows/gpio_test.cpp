// The GPIO window: every check box edits its bit of GpioState and echoes the byte; Write sends
// the bytes in adapter order, shows the 25-byte reply and compares it.
#include <gtest/gtest.h>

#include "link/adapter_link.h"
#include "link/hexutil.h"
#include "link/link_state.h"
#include "sim/board.h"
#include "sim/registerfilechip.h"
#include "windows/frmGPIO.h"
#include "windows_fixture.h"

using namespace testsupport;

namespace {

// The window alone: its log lines go to the link layer's box, so no console loads.
class GpioTest : public WindowsFixture {
protected:
    GpioTest() : WindowsFixture(false) {}
};

TEST_F(GpioTest, LayoutCaptionsAndStartState) {
    frmGPIO& g = frmGPIO::Default();
    EXPECT_EQ(g.windowTitle(), "GPIO Control");
    const QStringList b = {"PB0 P1.02", "PB1 P1.03", "PB2 P1.04", "PB3 P1.05",
                           "PB4 P1.06", "PB5 P1.07", "PB6 P1.08", "PB7 P1.09"};
    const QStringList c = {"PC4 P2.05", "PC5 P2.04", "PC6 P2.03", "PC7 P2.02"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.ChkBData[i]->text(), b[i]);
        EXPECT_EQ(g.chkOutEn[i]->text(), b[i]);
        EXPECT_EQ(g.ChkBData.Value(i), 1);
        EXPECT_EQ(g.chkOutEn.Value(i), 0);
        EXPECT_TRUE(g.ChkBData[i]->isEnabled());
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.ChkCData[i]->text(), c[i]);
        EXPECT_EQ(g.chkOutEnc[i]->text(), c[i]);
        EXPECT_EQ(g.ChkCData.Value(i), 1);
        EXPECT_EQ(g.chkOutEnc.Value(i), 0);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g.ChKLedData[i]->text(), i == 0 ? "Red Led" : "Green Led");
        EXPECT_EQ(g.ChLed1[i]->text(), i == 0 ? "Red Led" : "Green Led");
        EXPECT_EQ(g.ChKLedData.Value(i), 1);
        EXPECT_EQ(g.ChLed1.Value(i), 1);
        EXPECT_FALSE(g.ChLed1[i]->isVisibleTo(&g));
    }
    EXPECT_EQ(g.frameGPIO_Data->title(), "Data");
    EXPECT_EQ(g.FrOutEn->title(), "Enable");
    EXPECT_EQ(g.Frame1->title(), "GPIO Usage");
    EXPECT_EQ(g.txtGPIOUserName[0]->text(), "BSTATUS");
    EXPECT_EQ(g.txtGPIOUserName[11]->text(), "USB_SPLIT");
    EXPECT_EQ(g.cmdGPIO_Write->text(), "Write");
    EXPECT_EQ(g.cmdReadGPIO->text(), "Read");
    EXPECT_EQ(g.Label13->text(), "USB COMM");
    // Reads are "--" until the first exchange; nothing was sent by the load.
    EXPECT_EQ(g.txtPCHex[1]->text(), "--");
    EXPECT_EQ(g.txtPCHexData[3]->text(), "--");
    EXPECT_TRUE(trace().empty());
    EXPECT_NE(lnk::Link().ActiveDeviceForm.data(), &g);
}

TEST_F(GpioTest, LoadEchoesTheSharedBytesAndLeavesTheBoxes) {
    lnk::Shared().GpioState = {0x12, 0x03, 0xAB, 0x0C};
    frmGPIO& g = frmGPIO::Default();
    EXPECT_EQ(g.txtPCHex[0]->text(), "12");
    EXPECT_EQ(g.txtPCHex[2]->text(), "03");
    EXPECT_EQ(g.txtPCHexData[0]->text(), "AB");
    EXPECT_EQ(g.txtPCHexData[2]->text(), "0C");
    EXPECT_EQ(g.ChkBData.Value(2), 1);  // not set from GpioState
    EXPECT_EQ(lnk::Shared().GpioState, (std::array<uint8_t, 4>{0x12, 0x03, 0xAB, 0x0C}));
}

struct BitCase {
    const char* array;
    int count;
    int byteIndex;
    int bitOffset;        // bit = Index + bitOffset
    int echo;             // 0 txtPCHex(0), 2 txtPCHex(2), 10 txtPCHexData(0), 12 txtPCHexData(2)
    const char* governs;  // the data boxes an enable box enables and disables
};

forms::CheckArray& arrayOf(frmGPIO& g, const std::string& name) {
    if (name == "ChkBData") return g.ChkBData;
    if (name == "ChkCData") return g.ChkCData;
    if (name == "ChKLedData") return g.ChKLedData;
    if (name == "chkOutEn") return g.chkOutEn;
    if (name == "chkOutEnc") return g.chkOutEnc;
    return g.ChLed1;
}

QLineEdit* echoOf(frmGPIO& g, int echo) {
    return echo >= 10 ? g.txtPCHexData[echo - 10] : g.txtPCHex[echo];
}

// Every box of the window: on sets its bit, off clears it, setting the same state again
// changes nothing, the byte's written echo follows in two digits, and an enable box enables
// the data box of its pin.
TEST_F(GpioTest, EveryBoxEditsItsBitAndEchoesTheByte) {
    const BitCase cases[] = {
        {"ChkBData", 8, 2, 0, 10, nullptr},    {"ChkCData", 4, 3, 4, 12, nullptr},
        {"ChKLedData", 2, 3, 0, 12, nullptr},  {"chkOutEn", 8, 0, 0, 0, "ChkBData"},
        {"chkOutEnc", 4, 1, 4, 2, "ChkCData"}, {"ChLed1", 2, 1, 0, 2, "ChKLedData"},
    };
    frmGPIO& g = frmGPIO::Default();
    for (const BitCase& c : cases) {
        forms::CheckArray& boxes = arrayOf(g, c.array);
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(std::string(c.array) + "(" + std::to_string(i) + ")");
            const uint8_t mask = static_cast<uint8_t>(1u << (i + c.bitOffset));
            uint8_t& byte = lnk::Shared().GpioState[c.byteIndex];

            // Bring the box to unchecked with every other bit of its byte set.
            boxes.setValue(i, 0);
            byte = static_cast<uint8_t>(~mask);
            boxes.setValue(i, 1);
            EXPECT_EQ(byte, 0xFF);
            EXPECT_EQ(echoOf(g, c.echo)->text(), "FF");
            boxes.setValue(i, 1);  // same state: no handler
            EXPECT_EQ(byte, 0xFF);

            byte = mask;
            boxes.setValue(i, 0);
            EXPECT_EQ(byte, 0x00);
            EXPECT_EQ(echoOf(g, c.echo)->text(), "00");

            // A bit already clear stays clear when the box is unchecked.
            boxes.setValue(i, 1);
            byte = 0x00;
            boxes.setValue(i, 0);
            EXPECT_EQ(byte, 0x00);
            boxes.setValue(i, 1);
            EXPECT_EQ(echoOf(g, c.echo)->text(), lnk::Hex2(mask));  // one digit gets its "0"

            if (c.governs) {
                forms::CheckBox* data = arrayOf(g, c.governs)[i];
                EXPECT_TRUE(data->isEnabled());
                boxes.setValue(i, 0);
                EXPECT_FALSE(data->isEnabled());
                boxes.setValue(i, 1);
                EXPECT_TRUE(data->isEnabled());
            }
        }
    }
    EXPECT_TRUE(trace().empty());  // editing sends nothing
}

TEST_F(GpioTest, AUserClickEditsTheBit) {
    frmGPIO& g = frmGPIO::Default();
    g.Show();
    lnk::Shared().GpioState[3] = 0xFF;
    g.ChkCData[0]->click();  // "PC4 P2.05": bit 4 of port C data
    EXPECT_EQ(lnk::Shared().GpioState[3], 0xEF);
    EXPECT_EQ(g.txtPCHexData[2]->text(), "EF");
    g.chkOutEn[3]->click();
    EXPECT_EQ(lnk::Shared().GpioState[0], 0x08);
    g.chkOutEn[3]->click();
    EXPECT_FALSE(g.ChkBData[3]->isEnabled());
}

// Write: data first, enables last on pipe 1; the 25-byte reply on 129 is echoed and compared.
TEST_F(GpioTest, WriteSendsTheBytesAndComparesTheReply) {
    frmGPIO& g = frmGPIO::Default();
    lnk::InitColors();
    for (int i = 0; i < 4; ++i) g.chkOutEn.setValue(i, 1);  // PB0-PB3 outputs
    g.ChkBData.setValue(1, 0);                              // PB1 low
    g.ChKLedData.setValue(0, 0);                            // red LED off
    ASSERT_EQ(lnk::Shared().GpioState, (std::array<uint8_t, 4>{0x0F, 0x00, 0xFD, 0xFE}));

    g.cmdGPIO_Write->click();

    // Inputs float high; the LED bits show their data.
    EXPECT_EQ(trace(), (std::vector<std::string>{"ATTACH", "OUT 1 FD FE 0F 00", GpioReply("FD FE 0F 00")}));
    EXPECT_EQ(g.txtPCHexData[1]->text(), "FD");
    EXPECT_EQ(g.txtPCHexData[3]->text(), "FE");
    EXPECT_EQ(g.txtPCHex[1]->text(), "0F");
    EXPECT_EQ(g.txtPCHex[3]->text(), "00");
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(g.shpGpioWr[i]->fillColorIndex(), 10) << i;
    EXPECT_EQ(g.shpGpioWr[0]->fillColorIndex(), 0);
    EXPECT_EQ(g.shpGpioWr[1]->fillColorIndex(), 0);
    EXPECT_EQ(lnk::Shared().WriteCount, 4);
    EXPECT_EQ(lnk::PipeTransfer().PipeNum, 129u);
    ASSERT_EQ(lnk::PipeTransfer().Buffer.size(), 25u);
    EXPECT_EQ(lnk::PipeTransfer().Buffer[0], 0xFD);
    EXPECT_FALSE(lnk::Link().UsbOpened);          // opened for the exchange and closed again
    EXPECT_EQ(g.ShpAttach->fillColorIndex(), 0);  // its own code never paints it

    // The chip pulls PB7 low: the port B read differs and shows the alternate green.
    std::dynamic_pointer_cast<sim::RegisterFileChip>(backend->board()->device(0x44))->setInterrupt(true);
    clearTrace();
    g.cmdGPIO_Write_Click();
    EXPECT_EQ(g.txtPCHexData[1]->text(), "7D");
    EXPECT_EQ(lnk::PipeTransfer().Buffer[0] & 0x80, 0);
    EXPECT_EQ(g.shpGpioWr[4]->fillColorIndex(), 2);
    EXPECT_EQ(g.shpGpioWr[2]->fillColorIndex(), 10);
}

// A read that brings nothing back leaves the zero-filled buffer: zeros are shown, the enable
// compare turns light red and the data compares show the alternate green.
struct ReadFault {
    const char* name;
    bool unplug;  // the adapter is gone: both transfers are refused and logged
};

class GpioFaultTest : public GpioTest, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(GpioFaultTest, AFailedReadShowsZeros) {
    frmGPIO& g = frmGPIO::Default();
    lnk::InitColors();
    g.chkOutEn.setValue(0, 1);
    if (GetParam().unplug)
        backend->unplug();
    else
        backend->board()->shortenNextReply(0);

    g.cmdGPIO_Write_Click();

    for (int i : {1, 3}) {
        EXPECT_EQ(g.txtPCHex[i]->text(), "00");
        EXPECT_EQ(g.txtPCHexData[i]->text(), "00");
    }
    EXPECT_EQ(g.shpGpioWr[2]->fillColorIndex(), 12);  // 01 written, 00 read
    EXPECT_EQ(g.shpGpioWr[3]->fillColorIndex(), 10);  // 00 both
    EXPECT_EQ(g.shpGpioWr[4]->fillColorIndex(), 2);
    EXPECT_EQ(g.shpGpioWr[5]->fillColorIndex(), 2);
    EXPECT_EQ(lnk::PipeTransfer().Buffer, std::vector<uint8_t>(25, 0));
    EXPECT_FALSE(lnk::Link().UsbOpened);
    if (GetParam().unplug) {
        EXPECT_TRUE(lnk::LogText().contains("WritePipe: WDU_GetDeviceInfo() failed:"));
        EXPECT_TRUE(lnk::LogText().contains("ReadPipe: WDU_GetDeviceInfo() failed:"));
    } else {
        EXPECT_EQ(trace(), (std::vector<std::string>{"ATTACH", "OUT 1 FF FF 01 00", "IN 129"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, GpioFaultTest,
                         ::testing::Values(ReadFault{"EmptyReply", false}, ReadFault{"Unplugged", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With KeepConnected the exchange runs on the held link; without it an open link is used and
// closed afterwards.
TEST_F(GpioTest, KeepConnectedSkipsTheOpenAndTheClose) {
    frmGPIO& g = frmGPIO::Default();
    lnk::Open_Usb();
    lnk::Shared().KeepConnected = true;
    clearTrace();
    lnk::ClearLogForTests();
    g.cmdGPIO_Write_Click();
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 1 FF FF 00 00", GpioReply("FF FF 00 00")}));
    EXPECT_TRUE(lnk::Link().UsbOpened);
    EXPECT_TRUE(lnk::LogText().isEmpty());

    lnk::Shared().KeepConnected = false;
    g.cmdGPIO_Write_Click();
    EXPECT_EQ(lnk::LogText(), Entry("Already Opened"));
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

}  // namespace
