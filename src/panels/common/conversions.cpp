#include "panels/common/conversions.h"

#include <algorithm>
#include <cmath>

#include "panels/common/panel_state.h"
#include "platform/forms/convert.h"

namespace panels {

namespace {
// The exclusive or of the decodes is taken on 16 bits.
int32_t xor16(int32_t v, int16_t mask) {
    return (v ^ static_cast<uint16_t>(mask)) & 0xFFFF;
}
}  // namespace

int32_t DecodeCount(uint8_t high, uint8_t low, bool signedBranch) {
    PanelStateRec& P = PanelState();
    P.ReadingSign = 1;
    if (!signedBranch) return high * 256 + low;
    if (P.AdcBits == 16) {
        P.SignMask = 32767;
        P.SignThreshold = 128;
    } else if (P.AdcBits == 12) {
        P.SignMask = 2047;
        P.SignThreshold = 8;
    }
    int32_t h = high;
    if (P.SignThreshold == 8) h &= 15;
    if (P.ProxScheme == 1 && h >= P.SignThreshold) {
        P.ReadingSign = -1;
        return -(xor16((h - P.SignThreshold) * 256 + low, P.SignMask) + 1);
    }
    return h * 256 + low;
}

int32_t LuxFromCount(double count) {
    const PanelStateRec& P = PanelState();
    const int idx = std::clamp<int>(P.RangeIndex, 0, 3);
    const double lux = P.RangeLux[idx] * (500000 / P.RextOhms) * (count / (P.FullScaleCount + 1.0));
    return forms::CLng(lux).value_or(0);
}

void SetThresholdReadMasks() {
    PanelStateRec& P = PanelState();
    if (P.AdcBits == 16) {
        P.SignThreshold = 128;
        P.SignMask = 32767;
    } else if (P.AdcBits == 12) {
        P.SignThreshold = 8;
        P.SignMask = 2047;
    }
}

void SetThresholdWriteMasks() {
    PanelStateRec& P = PanelState();
    if (P.AdcBits == 16) {
        P.SignThreshold = 128;
        P.SignMask = static_cast<int16_t>(-1);  // 65535 in a 16-bit signed variable
    } else if (P.AdcBits == 12) {
        P.SignThreshold = 8;
        P.SignMask = 4095;
    }
}

int32_t DecodeThreshold(uint8_t high, uint8_t low) {
    const PanelStateRec& P = PanelState();
    if (P.ThresholdUnsigned) return high * 256 + low;
    const int32_t m = high & (P.SignThreshold == 8 ? 0x0F : 0xFF);
    if (m >= P.SignThreshold) return -xor16((m - P.SignThreshold) * 256 + low, P.SignMask) - 1;
    return high * 256 + low;
}

std::pair<int32_t, int32_t> ThresholdBounds() {
    const PanelStateRec& P = PanelState();
    const bool twelve = P.SignThreshold == 8;
    int32_t lo, hi;
    if (P.ThresholdUnsigned) {
        lo = 0;
        hi = twelve ? 4095 : 65535;
    } else {
        lo = twelve ? -2048 : -32768;
        hi = twelve ? 2047 : 32767;
    }
    return {std::max(P.ThresholdMin, lo), std::min(P.ThresholdMax, hi)};
}

std::optional<int32_t> ThresholdValue(const QString& text) {
    return forms::CLng(forms::Val(text));
}

bool ThresholdInRange(const QString& text) {
    const std::optional<int32_t> v = ThresholdValue(text);
    if (!v) return false;
    const auto [lo, hi] = ThresholdBounds();
    return *v >= lo && *v <= hi;
}

std::pair<uint8_t, uint8_t> EncodeThreshold(int32_t value) {
    const PanelStateRec& P = PanelState();
    if (value >= 0) return {static_cast<uint8_t>(value & 255), static_cast<uint8_t>((value / 256) & 0xFF)};
    const int32_t v = P.SignMask - (-value) + 1;
    const int32_t high = static_cast<int32_t>(std::floor(v / 256.0));
    uint8_t h = static_cast<uint8_t>(high & 0xFF);
    if (P.SignThreshold == 8) h |= 0xF0;
    return {static_cast<uint8_t>(v & 255), h};
}

}  // namespace panels
