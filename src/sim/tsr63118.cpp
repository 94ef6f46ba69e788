#include "sim/tsr63118.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr uint8_t kFlagBit = 0x04;
constexpr double kRangeLux[4] = {1000, 4000, 16000, 64000};
// The integration clock: a 16-bit conversion counts 65536 cycles in 90 ms. External timing
// integrates for as many cycles as fit between two syncs.
constexpr double kCyclesPerUs = 65536.0 / 90000.0;
// The package offset at 12 bits, by driver current (100, 50, 25, 12.5 mA), then modulation
// (DC, 327.7 kHz).
constexpr double kOffsetAt12Bits[8] = {700, 330, 320, 150, 140, 60, 60, 30};

int32_t threshold(uint8_t low, uint8_t high, bool signedResult, int bits) {
    const int32_t raw = low | (high << 8);
    if (!signedResult) return raw;
    // Two's complement of 16 bits, or of the low 12 bits at the lower resolutions (the program
    // writes negative thresholds sign-extended, so both readings agree).
    if (bits == 16) return static_cast<int16_t>(raw);
    return ((raw & 0xFFF) ^ 0x800) - 0x800;
}

}  // namespace

Tsr63118::Tsr63118(Scene scene, Options options) : ConversionChip(std::move(scene)), options_(options) {}

Tsr63118::Op Tsr63118::operation() const {
    switch (regs_[0] >> 5) {
        case 1:
        case 5:
            return Op::Als;
        case 2:
        case 6:
            return Op::Ir;
        case 3:
        case 7:
            return Op::Prox;
        default:
            return Op::None;
    }
}

ConversionChip::Timing Tsr63118::timing() const {
    return {.active = operation() != Op::None,
            .continuous = bool(regs_[0] & 0x80),
            .external = bool(regs_[0] & 0x10),
            .periodUs = options_.conversionUs[(regs_[1] >> 2) & 3]};
}

bool Tsr63118::command(std::span<const uint8_t> bytes) {
    // A command byte leaves the register pointer where it was.
    if (!(bytes[0] & 0x80)) return false;
    if (bytes[0] == kSyncCommand) sync();
    return true;
}

std::vector<uint8_t> Tsr63118::read(size_t n) {
    std::vector<uint8_t> out = RegisterFileChip::read(n);
    // The flag goes only after the read, so the read that clears it still shows it.
    if (flagRead_) {
        flagRead_ = false;
        setFlag(false);
        outOfWindow_.reset();
    }
    return out;
}

void Tsr63118::registerRead(uint8_t index) {
    if (index == 0 || index == 1) flagRead_ = true;
}

void Tsr63118::registerWritten(uint8_t index, uint8_t value) {
    switch (index) {
        case 0:
            regs_[0] = static_cast<uint8_t>((value & ~kFlagBit) | (flag_ ? kFlagBit : 0));
            restart();
            break;
        case 1:
            if (running()) restart();
            break;
        case 2:
        case 3:
            regs_[2] = static_cast<uint8_t>(data_ & 0xFF);
            regs_[3] = static_cast<uint8_t>(data_ >> 8);
            break;
        default:
            if (index >= kRegisterCount) regs_[index] = 0;
            break;
    }
}

void Tsr63118::convert(uint64_t t0, uint64_t t1, bool internal) {
    const Op op = operation();
    const int bits = 16 - 4 * ((regs_[1] >> 2) & 3);
    const double cycles = internal ? double(1 << bits) : double(t1 - t0) * kCyclesPerUs;
    const bool signedResult = op == Op::Prox && (regs_[1] & 0x80);

    int32_t value = 0;
    if (regs_[0] & 0x08) {
        // Time-base readout: the integration's length in clock cycles.
        value = static_cast<int32_t>(std::min(std::floor(cycles), 65535.0));
    } else {
        double signal = 0;  // lux-equivalent
        double offset = 0;  // fraction of full scale
        switch (op) {
            case Op::Als:
                signal = options_.light ? middle(t0, t1).ambientLux : 0;
                break;
            case Op::Ir:
                signal = options_.infrared ? middle(t0, t1).infrared : 0;
                break;
            case Op::Prox: {
                if (!options_.proximity) break;
                const int current = (regs_[1] >> 4) & 3;  // 0 = 12.5 mA ... 3 = 100 mA
                const bool modulated = regs_[1] & 0x40;
                // The modulated emitter is on half the time.
                const double drive = 0.125 * (1 << current) * (modulated ? 0.5 : 1.0);
                signal = proximitySignal(t0, t1, drive, signedResult);
                if (options_.proximityOffset)
                    offset = kOffsetAt12Bits[2 * (3 - current) + modulated] / 4096.0;
                break;
            }
            case Op::None:
                break;
        }
        value = count(cycles, signal / kRangeLux[regs_[1] & 3] + offset, bits, signedResult);
    }

    data_ = static_cast<uint16_t>(value);
    regs_[2] = static_cast<uint8_t>(data_ & 0xFF);
    regs_[3] = static_cast<uint8_t>(data_ >> 8);

    const int32_t low = threshold(regs_[4], regs_[5], signedResult, bits);
    const int32_t high = threshold(regs_[6], regs_[7], signedResult, bits);
    if (outOfWindow_.count(value < low || value > high, regs_[0] & 3)) setFlag(true);
}

void Tsr63118::setFlag(bool on) {
    flag_ = on;
    regs_[0] = static_cast<uint8_t>(on ? regs_[0] | kFlagBit : regs_[0] & ~kFlagBit);
    setInterrupt(on);
}

}  // namespace sim
