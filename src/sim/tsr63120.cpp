/*
 * Turns the simulated light into counts for a register map with one command byte. timing()
 * describes the conversion that R0 asks for, and convert() scales the light in an interval to a
 * count. The count is kept in result_ and mirrored into R1 and R2, so a write to those registers
 * can be undone from it.
 */
#include "sim/tsr63120.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr int kBits[4] = {16, 12, 8, 4};

}  // namespace

Tsr63120::Tsr63120(Scene scene, Options options) : ConversionChip(std::move(scene)), options_(options) {}

ConversionChip::Timing Tsr63120::timing() const {
    const int field = timingField();
    const bool external = field == 4 || field == 5;
    const double clocks = field < 4 ? double((1 << kBits[field]) - 1) : 0;
    // Rounded up so that the period covers all the clocks: 16 bits at 500000 ohms is 65535 /
    // 0.655, which gives 100054 µs.
    return {.active = (regs_[0] & 0x80) && field <= 5,
            .continuous = bool(regs_[0] & 0x40) || external,
            .external = external,
            .periodUs = static_cast<uint64_t>(std::ceil(clocks / clocksPerUs()))};
}

bool Tsr63120::command(std::span<const uint8_t> bytes) {
    if (bytes.size() != 1 || bytes[0] != kSyncCommand) return false;
    sync();
    return true;
}

void Tsr63120::registerWritten(uint8_t index, uint8_t value) {
    (void)value;
    // Only R0 keeps what was written; R1 and R2 get the kept result back and higher registers
    // return to 0.
    if (index == 0)
        restart();
    else if (index <= 2)
        showResult();
    else
        regs_[index] = 0;
}

void Tsr63120::convert(uint64_t t0, uint64_t t1, bool internal) {
    const Light l = middle(t0, t1);
    const double signal = regs_[0] & 0x20 ? l.infrared : l.ambientLux;
    // The range field is doubled into a shift: range 2 at 1000000 ohms gives 1000 x 16 x 0.5 =
    // 8000 lux.
    const double fullScaleLux = 1000.0 * (1 << 2 * (regs_[0] & 3)) * 500000 / options_.rextOhms;
    const double fraction = signal / fullScaleLux;
    double value = 0;
    if (internal) {
        const double full = double((1 << kBits[timingField()]) - 1);
        value = clampCount(std::round(fraction * full), 0, full);
    } else {
        const double clocks = std::min(std::floor(double(t1 - t0) * clocksPerUs()), 65535.0);
        value = timingField() == 5 ? clocks : clampCount(std::round(fraction * clocks), 0, 65535);
    }
    result_ = static_cast<uint16_t>(value);
    showResult();
}

void Tsr63120::showResult() {
    regs_[1] = static_cast<uint8_t>(result_ & 0xFF);
    regs_[2] = static_cast<uint8_t>(result_ >> 8);
}

}  // namespace sim
