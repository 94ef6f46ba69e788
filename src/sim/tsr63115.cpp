#include "sim/tsr63115.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kRangeLux[4] = {1000, 4000, 16000, 64000};
// 65536 integration cycles in 100 ms; external timing integrates what fits between syncs.
constexpr double kCyclesPerUs = 65536.0 / 100000.0;

}  // namespace

Tsr63115::Tsr63115(Scene scene, Options options) : ConversionChip(std::move(scene)), options_(options) {}

ConversionChip::Timing Tsr63115::timing() const {
    const int op = regs_[0] >> 5;
    return {.active = op != 0 && op != 4,
            .continuous = bool(regs_[0] & 0x80),
            .external = bool(regs_[0] & 0x10),
            .periodUs = options_.conversionUs[(regs_[1] >> 2) & 3]};
}

bool Tsr63115::command(std::span<const uint8_t> bytes) {
    if (!(bytes[0] & 0x80)) return false;
    if (bytes[0] == kSyncCommand) sync();
    return true;
}

void Tsr63115::registerWritten(uint8_t index, uint8_t value) {
    (void)value;
    switch (index) {
        case 0:
        case 1:
            restart();
            break;
        case 2:
        case 3:
            regs_[2] = static_cast<uint8_t>(data_ & 0xFF);
            regs_[3] = static_cast<uint8_t>(data_ >> 8);
            break;
        default:
            regs_[index] = 0;
            break;
    }
}

void Tsr63115::convert(uint64_t t0, uint64_t t1, bool internal) {
    const int op = (regs_[0] >> 5) & 3;  // 1 light, 2 IR, 3 proximity
    const int bits = 16 - 4 * ((regs_[1] >> 2) & 3);
    const double cycles = internal ? double(1 << bits) : double(t1 - t0) * kCyclesPerUs;
    const bool signedResult = op == 3 && (regs_[0] & 0x01);

    int32_t value = 0;
    if (regs_[0] & 0x08) {
        // Time-base readout: the integration's length in clock cycles.
        value = static_cast<int32_t>(std::min(std::floor(cycles), 65535.0));
    } else {
        double signal = 0;  // lux-equivalent
        if (op == 1) {
            signal = options_.light ? middle(t0, t1).ambientLux : 0;
        } else if (op == 2) {
            signal = middle(t0, t1).infrared;
        } else if (op == 3) {
            const int current = regs_[1] >> 6;  // 0 = 100 mA ... 3 = 12.5 mA
            const bool modulated = regs_[1] & 0x30;
            signal = proximitySignal(t0, t1, (1.0 / (1 << current)) * (modulated ? 0.5 : 1.0), signedResult);
        }
        value = count(cycles, signal / kRangeLux[regs_[1] & 3], bits, signedResult);
    }
    data_ = static_cast<uint16_t>(value);
    regs_[2] = static_cast<uint8_t>(data_ & 0xFF);
    regs_[3] = static_cast<uint8_t>(data_ >> 8);
}

}  // namespace sim
