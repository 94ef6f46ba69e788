#include "sim/tsr63115.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace sim {

namespace {

constexpr double kRangeLux[4] = {1000, 4000, 16000, 64000};
// 65536 integration cycles in 100 ms; external timing integrates what fits between syncs.
constexpr double kCyclesPerUs = 65536.0 / 100000.0;

// The fraction of a 100 mA DC emitter's light that the control register's current
// (bits 7:6: 100, 50, 25, 12.5 mA) and modulation (bits 5:4, any of them half) give.
double emitterDrive(uint8_t control) {
    return (1.0 / (1 << (control >> 6))) * ((control & 0x30) ? 0.5 : 1.0);
}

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
            signal = script_ ? script_(std::max(pair_ - 1, 0)).infrared : middle(t0, t1).infrared;
        } else if (op == 3) {
            const double drive = emitterDrive(regs_[1]);
            if (script_) {
                // The pair's light holds through the conversion, so scheme 1 takes away all of
                // its infrared.
                const Light l = script_(pair_++);
                signal = returnedLight(l, drive) + (signedResult ? 0 : l.infrared);
            } else {
                signal = proximitySignal(t0, t1, drive, signedResult);
            }
        }
        value = count(cycles, signal / kRangeLux[regs_[1] & 3], bits, signedResult);
    }
    data_ = static_cast<uint16_t>(value);
    regs_[2] = static_cast<uint8_t>(data_ & 0xFF);
    regs_[3] = static_cast<uint8_t>(data_ >> 8);
}

void Tsr63115::setPairScript(PairScript script) {
    script_ = std::move(script);
    pair_ = 0;
}

Light Tsr63115::pairLight(ProxIrStep step, uint8_t control) {
    const int bits = 16 - 4 * ((control >> 2) & 3);
    const double luxPerCount = kRangeLux[control & 3] / double(1 << bits);
    // A quarter count above each wanted count, so the dropped fraction never drops a count:
    // scheme 0 reads ir + difference + a half, scheme 1 the difference and a quarter.
    const double ir = (std::max(step.ir, 0) + 0.25) * luxPerCount;
    const double returned = (std::max(step.difference, 0) + 0.25) * luxPerCount;
    return {.ambientLux = 0,
            .infrared = ir,
            .reflectance = returned / (kFullReturnLux * emitterDrive(control)),
            .distanceMm = 0};
}

Tsr63115::PairScript Tsr63115::pairSteps(std::vector<ProxIrStep> steps, uint8_t control) {
    std::vector<Light> lights;
    lights.reserve(steps.size());
    for (const ProxIrStep& s : steps) lights.push_back(pairLight(s, control));
    return [lights = std::move(lights)](int pair) {
        if (lights.empty()) return Light{};
        return lights[size_t(std::clamp(pair, 0, int(lights.size()) - 1))];
    };
}

Tsr63115::PairScript Tsr63115::pairJump(ProxIrStep before, int pairsBefore, ProxIrStep after,
                                        uint8_t control) {
    return [b = pairLight(before, control), a = pairLight(after, control), pairsBefore](int pair) {
        return pair < pairsBefore ? b : a;
    };
}

Tsr63115::PairScript Tsr63115::pairWander(ProxIrStep centre, int32_t amplitude, int period, uint8_t control) {
    return [=](int pair) {
        ProxIrStep s = centre;
        if (period > 0)
            s.difference +=
                int32_t(std::nearbyint(amplitude * std::sin(2 * std::numbers::pi * pair / period)));
        return pairLight(s, control);
    };
}

}  // namespace sim
