// The interrupt area of the multi-function window: the two thresholds (registers 4 to 7), the
// chip's interrupt flag (register 0 bit 2) and its interrupt output on the adapter's PB7.
#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/panel_state.h"
#include "panels/common/tool_windows.h"
#include "panels/common/window_handlers.h"
#include "panels/multifunction/multifunction_window.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"

namespace panels::mf {

namespace {

// "... Within  0 Min and  4095 Max. ...": each bound as Str writes it.
QString rangeText(const QString& head, const QString& tail) {
    const auto [lo, hi] = ThresholdBounds();
    return head + forms::Str(lo) + QStringLiteral(" Min and ") + forms::Str(hi) + QStringLiteral(" Max. ") +
           tail;
}

}  // namespace

// Shows the decoded limits even when they are out of range; the message boxes ask for new values,
// but nothing is written to the threshold registers here.
void MultiFunctionWindow::cmdReadILimits_Click() {
    SetThresholdReadMasks();
    WrapOpen();
    uint8_t reg[8] = {};
    for (int r = 4; r <= 7; ++r) {
        // The array is indexed by register number, so slots 0 to 3 just stay zero.
        reg[r] = ReadRegister(r)[1];
    }
    // The odd register holds the upper byte: 5 and 4 make the low limit, 7 and 6 the high one.
    txtILow->setText(QString::number(DecodeThreshold(reg[5], reg[4])));
    txtIHigh->setText(QString::number(DecodeThreshold(reg[7], reg[6])));
    if (!ThresholdInRange(txtILow->text()))
        forms::MsgBox(
            rangeText(QStringLiteral("Low Limit Should be Within "), QStringLiteral("Update Low Limit")),
            forms::vbOKOnly);
    if (!ThresholdInRange(txtIHigh->text()))
        forms::MsgBox(
            rangeText(QStringLiteral("High Limit Should be Within "), QStringLiteral("Update High Limit")),
            forms::vbOKOnly);
    WrapClose();
}

// Both limits are checked before the threshold write, so a bad one leaves registers 4 to 7
// unwritten. Each early return calls WrapClose to pair the WrapOpen above.
void MultiFunctionWindow::cmdWrtILimits_Click() {
    SetThresholdWriteMasks();
    WrapOpen();
    if (!ThresholdInRange(txtILow->text())) {
        forms::MsgBox(
            rangeText(QStringLiteral("Low Limit must be within "), QStringLiteral("Re-enter Low Limit")),
            forms::vbOKOnly);
        WrapClose();
        return;
    }
    if (!ThresholdInRange(txtIHigh->text())) {
        forms::MsgBox(
            rangeText(QStringLiteral("High Limit must be within "), QStringLiteral("Re-enter High Limt")),
            forms::vbOKOnly);
        WrapClose();
        return;
    }
    // Both texts passed the check, so both convert.
    const auto [lowLo, lowHi] = EncodeThreshold(ThresholdValue(txtILow->text()).value_or(0));
    const auto [highLo, highHi] = EncodeThreshold(ThresholdValue(txtIHigh->text()).value_or(0));
    // One write starting at register 4 carries both limits, lower byte first, which is the layout
    // cmdReadILimits_Click decodes.
    SendRegisterWrite(AddressByte(chip_.commandAddress), 4, {lowLo, lowHi, highLo, highHi});
    const uint8_t bytes[4] = {lowLo, lowHi, highLo, highHi};
    // Byte i belongs to register 4 + i: i = 2 puts the lower byte of the high limit in the box of
    // register 6.
    for (int i = 0; i < 4; ++i) Frame2->txtRegHex[4 + i]->setText(lnk::Hex2(bytes[i]));
    WrapClose();
}

// When writes are being queued, the read back is queued too, through the two flags, so that it
// does not cut into the running loop; otherwise the registers are read at once.
void MultiFunctionWindow::cmdSampleIIIntr_Click() {
    if (WritesQueued()) {
        PanelState().PendingReadBack = true;
        PanelState().WritePending = true;
    } else {
        Read_Registers();
    }
    Messages();
}

uint8_t MultiFunctionWindow::Sample_PortB() {
    return SamplePortB();
}

// Looks at the interrupt pin itself, while cmdSampleIIIntr_Click goes through the chip's
// registers.
void MultiFunctionWindow::cmdSampleInterrupt_Click() {
    SampleInterruptPin(ShpINTexternal);
    Blink(Frame2->ShpIndrd[9]);
}

}  // namespace panels::mf
