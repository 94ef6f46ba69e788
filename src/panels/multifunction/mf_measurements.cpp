// The paired measurements of the multi-function window: the cover-glass light (an ALS and an IR
// one-shot, lux corrected by the square root of their ratio) and the Prox-IR pair.
#include <cmath>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "panels/multifunction/multifunction_window.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"

namespace panels::mf {

namespace {
constexpr uint8_t kAlsOnce = 0x20;
constexpr uint8_t kIrOnce = 0x40;
constexpr uint8_t kProxOnce = 0x60;
}  // namespace

void MultiFunctionWindow::takeConversionDelay() {
    PanelStateRec& P = PanelState();
    P.ConversionDelayMs = forms::CInt(forms::Val(txtSampling_Delay->text())).value_or(P.ConversionDelayMs);
}

std::optional<std::pair<uint8_t, uint8_t>> MultiFunctionWindow::oneShot(uint8_t command) {
    PanelStateRec& P = PanelState();
    // Not kept in RegShadow: the chip holds this command until register 0 is written again.
    SendRegisterWrite(AddressByte(chip_.commandAddress), 0, {command});
    if (P.ConversionDelayMs > 0 && !SleepForBox(static_cast<uint32_t>(P.ConversionDelayMs)))
        return std::nullopt;
    lnk::Shared().ReadCount = 2;
    const Reply r = SendRegisterRead(2, readAddr(), 2, 5);
    return std::pair{r[2], r[1]};
}

void MultiFunctionWindow::cmdALS_IR_Click() {
    if (!chip_.coverGlass) return;
    PanelStateRec& P = PanelState();
    if (!lnk::Shared().CollectRunning) cmdALS_IR->setEnabled(false);
    takeConversionDelay();
    const uint8_t base = P.RegShadow[0] & 0x1E;
    Messages(2);
    WrapOpen();
    const auto als1 = oneShot(base | kAlsOnce);
    const auto ir1 = als1 ? oneShot(base | kIrOnce) : std::nullopt;
    if (!ir1) {
        // A stop cut a conversion short: nothing of it is shown or kept.
        WrapClose();
        cmdALS_IR->setEnabled(true);
        return;
    }
    const auto [alsHigh, alsLow] = *als1;
    const auto [irHigh, irLow] = *ir1;
    Messages(2);

    int32_t ir = irHigh * 256 + irLow;
    if (ir == 0) ir = 1;
    int32_t als = alsHigh * 256 + alsLow;
    if (als == 0) als = 1;
    P.CoverAlsCount = als;
    const int32_t raw = LuxFromCount(als);

    int32_t reading = raw == 0 ? 1 : raw;
    P.ReadingSign = 1;
    if (P.ProxScheme == 1 && alsHigh >= 128) {
        P.ReadingSign = -1;
        reading = -(((((alsHigh - 128) * 256 + alsLow) ^ 32767) & 0xFFFF) + 1);
    }
    lblCoverRdgs[0]->setText(QString::number(reading));
    if (reading >= P.FullScaleCount - 1) {
        lblCoverRdgs[0]->setText(QStringLiteral("O-Rnge"));
        Paint(ShpOVRange[0], ColorFail());
    } else {
        Paint(ShpOVRange[0], ColorGood());
    }
    lblCoverRdgs[1]->setText(QString::number(ir));
    const double factor = forms::Val(txtRatio_Limit[0]->text());
    const double ratio = std::sqrt(static_cast<double>(als) / ir);
    P.CoverLux = (raw * factor) * ratio;
    lblCoverRdgs[4]->setText(QString::number(raw));
    lblCoverRdgs[2]->setText(forms::Format(ratio, QStringLiteral("###.000")));
    if (ir >= P.FullScaleCount - 1)
        lblCoverRdgs[1]->setText(QStringLiteral("O-Rnge"));
    else
        lblCoverRdgs[3]->setText(forms::Format(P.CoverLux, QStringLiteral("######")));

    Messages();
    WrapClose();
    cmdALS_IR->setEnabled(true);
}

std::pair<uint8_t, uint8_t> MultiFunctionWindow::MeasureProxIr() {
    PanelStateRec& P = PanelState();
    cmdProx_IR->setEnabled(false);
    takeConversionDelay();
    const uint8_t base = P.RegShadow[0] & 0x1E;
    const uint8_t proxCommand = static_cast<uint8_t>(base | kProxOnce | (P.ProxScheme == 1 ? 0x01 : 0x00));
    Messages(2);
    WrapOpen();
    const auto proxPair = oneShot(proxCommand);
    const auto irPair = proxPair ? oneShot(base | kIrOnce) : std::nullopt;
    if (!irPair) {
        // A stop cut a conversion short: nothing of it is shown or kept.
        WrapClose();
        cmdProx_IR->setEnabled(true);
        return {0, 0};
    }
    const auto [proxHigh, proxLow] = *proxPair;
    const auto [irHigh, irLow] = *irPair;
    Messages(chip_.proxIrYields);

    txtProx_IR[0]->setText(lnk::Hex2(proxHigh));
    txtProx_IR[1]->setText(lnk::Hex2(proxLow));
    txtProx_IR[2]->setText(lnk::Hex2(irHigh));
    txtProx_IR[3]->setText(lnk::Hex2(irLow));
    Messages();

    const int32_t ir = irHigh * 256 + irLow;
    P.IrCount = ir;
    const int32_t prox = chip_.proxIrSixteenBitDecode ? DecodeSixteenBit(proxHigh, proxLow)
                                                      : DecodeCount(proxHigh, proxLow, P.ProxScheme == 1);
    txtProx_IR[4]->setText(QString::number(prox));
    txtProx_IR[5]->setText(QString::number(ir));
    txtProx_IR[6]->setText(QString::number(prox - ir));
    // Over range from one below the full scale up. The full scale is a power of two (65536,
    // 4096, ...) that the data registers can never hold, so a count equal to it would never
    // mark an over-range; the largest count the converter gives is the full scale less one.
    if (prox >= P.FullScaleCount - 1) {
        Paint(ShpOVRange[0], ColorFail());
        txtProx_IR[6]->setText(QStringLiteral("NA"));
    } else {
        Paint(ShpOVRange[0], ColorGood());
    }
    if (ir >= P.FullScaleCount - 1) {
        Paint(ShpOVRange[1], ColorFail());
        txtProx_IR[6]->setText(QStringLiteral("NA"));
    } else {
        Paint(ShpOVRange[1], ColorGood());
    }
    WrapClose();
    cmdProx_IR->setEnabled(true);
    return {irHigh, irLow};
}

}  // namespace panels::mf
