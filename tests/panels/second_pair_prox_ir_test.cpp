// The Prox-IR pair of the TSR63121 and TSR63123 windows through the trace: its requests and
// their address byte, the 16-bit decode at every resolution, the over-range lamps, the byte
// boxes, the conversion delay and the yields after the IR read.
#include <QCoreApplication>
#include <QKeyEvent>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "platform/forms/doevents.h"
#include "sim/registerfilechip.h"

using panels::PanelState;
using panels::mf::MultiFunctionWindow;

namespace {

constexpr int kLightRed = 12, kLightGreen = 10;

// A chip whose data registers answer each one-shot with its own bytes: the proximity one-shot
// (operation 011) with prox, the IR one-shot (010) with ir.
class PairChip : public sim::RegisterFileChip {
public:
    uint16_t prox = 0, ir = 0;

protected:
    void registerWritten(uint8_t index, uint8_t value) override {
        if (index != 0) return;
        const int op = value >> 5;
        const uint16_t v = op == 3 ? prox : op == 2 ? ir : uint16_t(regs_[3] << 8 | regs_[2]);
        regs_[2] = uint8_t(v & 0xFF);
        regs_[3] = uint8_t(v >> 8);
    }
};

class SecondPairProxIr : public paneltest::MfWindowFixture {
protected:
    std::string a() const { return lnk::Hex2(kind().a).toStdString(); }
    std::vector<std::string> pairRequests(uint8_t p, uint8_t i) const {
        return {"OUT 2 00 " + a() + " 00 " + lnk::Hex2(p).toStdString(), "OUT 2 02 89 02",
                "OUT 2 00 " + a() + " 00 " + lnk::Hex2(i).toStdString(), "OUT 2 02 89 02"};
    }
};

TEST_P(SecondPairProxIr, SendsTwoOneShotsWithTheWindowsAddressAndNothingElse) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    w.txtSampling_Delay->setText("37");

    clearTrace();
    w.cmdProx_IR->click();
    EXPECT_EQ(requests(), pairRequests(0x60, 0x40));  // from R0 00, as the load leaves it
    EXPECT_EQ(PanelState().ConversionDelayMs, 37);
    EXPECT_EQ(lnk::Shared().ReadCount, 2);
    EXPECT_TRUE(w.cmdProx_IR->isEnabled());
    EXPECT_FALSE(lnk::Link().UsbOpened);

    // Bits 4 and 3 of register 0 stay, the operation field and bit 0 are replaced.
    typeAndEnter(w.Frame2->txtRegHex[0], "B8");
    clearTrace();
    w.cmdProx_IR->click();
    EXPECT_EQ(requests(), pairRequests(0x78, 0x58));
    // The one-shots are not the user's register 0: the box and the shadow keep B8.
    EXPECT_EQ(PanelState().RegShadow[0], 0xB8);
}

TEST_P(SecondPairProxIr, YieldsOnceOrTwiceAfterTheIrRead) {
    MultiFunctionWindow& w = openKind();
    w.txtSampling_Delay->setText("0");
    lnk::Shared().KeepConnected = true;
    int yields = 0;
    forms::SetYieldHook([&] {
        if (!forms::TransferInFlight()) ++yields;
    });
    w.cmdProx_IR_Click();
    forms::SetYieldHook(nullptr);
    lnk::Shared().KeepConnected = false;
    // Two before the link work, one after the byte boxes, and those after the IR read.
    EXPECT_EQ(yields, 3 + (is21() ? 1 : 2));
}

// The proximity count decodes as 16 bits at every resolution: 0F FF is 4095 at 12 bits (the
// readings' 12-bit rule would give -1), 80 00 is -32768. A count from the largest of its
// resolution up is over range and leaves "NA".
TEST_P(SecondPairProxIr, DecodesSixteenBitsAndMarksTheLargestCountOverRange) {
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    auto regs = std::make_shared<PairChip>();
    backend->board()->mount(0x44, regs);
    struct Row {
        int bits, scheme;
        uint16_t prox, ir;
        const char *boxes, *proxText, *irText, *diff;
        bool proxOver, irOver;
    };
    const std::vector<Row> rows = {
        {12, 1, 0x0FFF, 0x0001, "0F FF 00 01", "4095", "1", "NA", true, false},
        {12, 1, 0x8000, 0x0010, "80 00 00 10", "-32768", "16", "-32784", false, false},
        {16, 1, 0x8000, 0x0000, "80 00 00 00", "-32768", "0", "-32768", false, false},
        {16, 1, 0xFFFF, 0x0000, "FF FF 00 00", "-1", "0", "-1", false, false},
        {16, 1, 0x7FFF, 0x0A0B, "7F FF 0A 0B", "32767", "2571", "30196", false, false},
        {12, 0, 4094, 4094, "0F FE 0F FE", "4094", "4094", "0", false, false},
        {12, 0, 4095, 10, "0F FF 00 0A", "4095", "10", "NA", true, false},
        {12, 0, 10, 4095, "00 0A 0F FF", "10", "4095", "NA", false, true},
        {16, 0, 65534, 65534, "FF FE FF FE", "65534", "65534", "0", false, false},
        {16, 0, 65535, 3, "FF FF 00 03", "65535", "3", "NA", true, false},
        {16, 0, 3, 65535, "00 03 FF FF", "3", "65535", "NA", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.boxes) + " at " + std::to_string(r.bits) + " bits, scheme " +
                     std::to_string(r.scheme));
        if (r.scheme == 1 && is21())
            w.OptMeasure[7]->click();  // "Prox. Cont" selects scheme 1
        else
            w.OptMeasure[6]->click();
        w.OptITime[r.bits == 16 ? 0 : 1]->click();
        PanelState().ProxScheme = static_cast<int16_t>(r.scheme);
        ASSERT_EQ(PanelState().FullScaleCount, r.bits == 16 ? 65536 : 4096);
        regs->prox = r.prox;
        regs->ir = r.ir;
        w.cmdProx_IR->click();
        const QString boxes = w.txtProx_IR[0]->text() + " " + w.txtProx_IR[1]->text() + " " +
                              w.txtProx_IR[2]->text() + " " + w.txtProx_IR[3]->text();
        EXPECT_EQ(boxes, r.boxes);
        EXPECT_EQ(w.txtProx_IR[4]->text(), r.proxText);
        EXPECT_EQ(w.txtProx_IR[5]->text(), r.irText);
        EXPECT_EQ(w.txtProx_IR[6]->text(), r.diff);
        EXPECT_EQ(PanelState().IrCount, r.ir);
        EXPECT_EQ(PanelState().ReadingSign, r.proxText[0] == '-' ? -1 : 1);
        EXPECT_EQ(w.ShpOVRange[0]->fillColorIndex(), r.proxOver ? kLightRed : kLightGreen);
        EXPECT_EQ(w.ShpOVRange[1]->fillColorIndex(), r.irOver ? kLightRed : kLightGreen);
    }
}

LUXBENCH_MF_WINDOWS_WHERE(SecondPairProxIr, IsSecondPair);

}  // namespace
