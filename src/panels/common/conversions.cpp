/*
 * Turns register bytes and box texts into numbers; the lux and proximity conversions take their
 * settings from PanelState, where decoding also leaves the sign.
 */
#include "panels/common/conversions.h"

#include <algorithm>

#include "panels/common/panel_state.h"
#include "platform/forms/convert.h"
#include "platform/forms/widgets.h"

namespace panels {

int32_t LuxFromCount(double count) {
    const PanelStateRec& P = PanelState();
    const int idx = std::clamp<int>(P.RangeIndex, 0, 3);
    // The 1.0 keeps the divisor floating: with FullScaleCount 65535, a count of 32768 gives
    // exactly half.
    const double lux = P.RangeLux[idx] * (500000 / P.RextOhms) * (count / (P.FullScaleCount + 1.0));
    return forms::CLng(lux).value_or(0);
}

int32_t DecodeSixteenBit(uint8_t high, uint8_t low) {
    PanelStateRec& P = PanelState();
    P.ReadingSign = 1;
    // Bytes 255 and 254: 32766 xor 32767 is 1, plus 1, negated: -2.
    if (P.ProxScheme == 1 && high >= 128) {
        P.ReadingSign = -1;
        // The exclusive or is taken on 16 bits.
        return -((((high - 128) * 256 + low) ^ 32767) + 1);
    }
    return high * 256 + low;
}

bool IsNumeric(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

std::optional<int32_t> LongInBox(const forms::TextBox& box) {
    return forms::CLng(forms::Val(box.text()));
}

}  // namespace panels
