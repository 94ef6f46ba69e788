/*
 * Turns scene light into a 16-bit count under the control of a single mode byte. write() picks the
 * measurement and calls start(), convert() stores the count, and read() returns it low byte first.
 * The last byte written and the measurement in force are kept separately, so the two can differ.
 */
#include "sim/tsr63101.h"

#include <cmath>

namespace sim {

Tsr63101::Tsr63101(Scene scene, Options options) : ConversionChip(std::move(scene)), options_(options) {}

ConversionChip::Timing Tsr63101::timing() const {
    const bool diode = measuring_ == kDiode1 || measuring_ == kDiode2 || measuring_ == kDifference;
    return {.active = diode,
            .continuous = false,
            .external = false,
            .periodUs = measuring_ == kDifference ? 200000u : 100000u};
}

size_t Tsr63101::write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return 0;
    mode_ = bytes[0];
    switch (mode_) {
        case kDiode1:
        case kDiode2:
        case kDifference:
            measuring_ = mode_;
            start();
            break;
        case kReset:
            count_ = 0;
            [[fallthrough]];
        case kPowerDown:
            measuring_ = mode_;
            start();  // stops: neither is a diode mode
            break;
        // Loop-back lands here too: mode_ changes what read() returns, while measuring_ and count_
        // stay as they were.
        default:
            break;
    }
    return bytes.size();
}

std::vector<uint8_t> Tsr63101::read(size_t n) {
    std::vector<uint8_t> out(n, 0);
    const uint8_t result[4] = {uint8_t(count_ & 0xFF), uint8_t(count_ >> 8), 0, 0};
    for (size_t i = 0; i < n; ++i) out[i] = mode_ == kLoopBack ? kLoopBack : i < 4 ? result[i] : 0;
    return out;
}

void Tsr63101::convert(uint64_t t0, uint64_t t1, bool internal) {
    (void)internal;
    const Light l = middle(t0, t1);
    double signal = l.infrared;  // diode 2
    if (measuring_ == kDiode1) signal = l.ambientLux + l.infrared;
    if (measuring_ == kDifference) signal = l.ambientLux;
    // At the default 4000 lux full scale, 2000 lux gives 32768; 4000 lux gives 65536, which must
    // be clamped to 65535 to fit 16 bits.
    count_ = static_cast<uint16_t>(clampCount(std::floor(signal / options_.fullScaleLux * 65536), 0, 65535));
}

}  // namespace sim
