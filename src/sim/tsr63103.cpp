/*
 * Models a light sensor whose control registers select how scene light becomes a count, and whose
 * data registers mirror the result. Register writes restart conversions or restore read-only
 * bytes, and convert() scales the light, latches count and counter, then tests the count against
 * the window. The interrupt flag lives in flag_, its R1 bit and the interrupt output, so changes
 * to it go through setFlag().
 */
#include "sim/tsr63103.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr uint8_t kFlagBit = 0x20;
// External timing counts 65536 cycles in 100 ms.
constexpr double kCyclesPerUs = 65536.0 / 100000.0;

}  // namespace

Tsr63103::Tsr63103(Scene scene, Options options) : ConversionChip(std::move(scene)), options_(options) {
    std::copy(options_.powerOn.begin(), options_.powerOn.end(), regs_.begin());
    // flag_ starts false, so a power-on R1 with the flag bit set would disagree with it.
    regs_[1] &= static_cast<uint8_t>(~kFlagBit);
}

ConversionChip::Timing Tsr63103::timing() const {
    return {.active = (regs_[0] & 0xC0) == 0x80,
            .continuous = true,
            .external = bool(regs_[0] & 0x20),
            .periodUs = options_.conversionUs[regs_[0] & 3]};
}

bool Tsr63103::command(std::span<const uint8_t> bytes) {
    switch (bytes[0]) {
        case kEocCommand:
            sync();
            return true;
        case kClearIntCommand:
            setFlag(false);
            outOfWindow_.reset();
            return true;
        default:
            return false;
    }
}

void Tsr63103::registerWritten(uint8_t index, uint8_t value) {
    switch (index) {
        case 0:
            // The ADC held in reset clears its result.
            if (!(value & 0x80)) latch(0, 0);
            restart();
            break;
        case 1:
            // The flag bit comes from flag_, not from the written value, so a write to R1 can
            // neither raise nor clear it.
            regs_[1] = static_cast<uint8_t>((value & ~kFlagBit) | (flag_ ? kFlagBit : 0));
            break;
        case 2:
        case 3:
            break;
        default:
            // Writes to R4 to R7 are undone by copying the current data back over them.
            if (index < kRegisterCount)
                showData();
            else
                regs_[index] = 0;
            break;
    }
}

void Tsr63103::convert(uint64_t t0, uint64_t t1, bool internal) {
    const Light l = middle(t0, t1);
    double signal = 0;  // lux at the diodes
    switch ((regs_[0] >> 2) & 3) {
        case 0:
            signal = l.ambientLux + l.infrared;
            break;
        case 1:
            signal = l.infrared;
            break;
        case 2:
            signal = l.ambientLux;
            break;
        default:
            break;
    }
    // With range field 1, 1000 lux is 0.25 of 4000; at 12 bits that is 1023.75 of 4095, which
    // rounds to 1024.
    const double fraction = signal / options_.rangeLux[(regs_[1] >> 2) & 3];
    uint16_t count = 0, counter = 0;
    if (internal) {
        const double full = double((1 << options_.bits[regs_[0] & 3]) - 1);
        count = static_cast<uint16_t>(clampCount(std::round(fraction * full), 0, full));
    } else {
        // 50 ms between syncs gives 32768 cycles; 100 ms gives 65536, capped at 65535.
        counter = static_cast<uint16_t>(std::min(std::floor(double(t1 - t0) * kCyclesPerUs), 65535.0));
        count = static_cast<uint16_t>(clampCount(std::round(fraction * counter), 0, 65535));
    }
    latch(count, counter);

    // The limits are high bytes and both comparisons are strict: R2 = 0xFF puts the upper limit at
    // 65280, and a count of exactly 65280 is still inside.
    const bool outside = count > regs_[2] * 256 || count < regs_[3] * 256;
    // In-window results are passed on as well, but they don't lower a flag already set.
    if (outOfWindow_.count(outside, regs_[1] & 3)) setFlag(true);
}

void Tsr63103::latch(uint16_t count, uint16_t counter) {
    count_ = count;
    counter_ = counter;
    showData();
}

void Tsr63103::showData() {
    const std::array<uint8_t, 4> bytes = held_.value_or(std::array<uint8_t, 4>{
        uint8_t(count_ & 0xFF), uint8_t(count_ >> 8), uint8_t(counter_ & 0xFF), uint8_t(counter_ >> 8)});
    std::copy(bytes.begin(), bytes.end(), regs_.begin() + 4);
}

void Tsr63103::holdData(std::optional<std::array<uint8_t, 4>> bytes) {
    // Only the visible bytes are held: conversions keep updating count_ and counter_ and testing
    // the window, so a release shows the latest result.
    held_ = bytes;
    showData();
}

void Tsr63103::setFlag(bool on) {
    flag_ = on;
    regs_[1] = static_cast<uint8_t>(on ? regs_[1] | kFlagBit : regs_[1] & ~kFlagBit);
    setInterrupt(on);
}

}  // namespace sim
