#include "sim/tsr63118.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr uint8_t kFlagBit = 0x04;
constexpr double kRangeLux[4] = {1000, 4000, 16000, 64000};
constexpr int kPersistence[4] = {1, 4, 8, 16};
// The integration clock: a 16-bit conversion counts 65536 cycles in 90 ms. External timing
// integrates for as many cycles as fit between two syncs.
constexpr double kCyclesPerUs = 65536.0 / 90000.0;
// The package offset at 12 bits, by driver current (100, 50, 25, 12.5 mA), then modulation
// (DC, 327.7 kHz).
constexpr double kOffsetAt12Bits[8] = {700, 330, 320, 150, 140, 60, 60, 30};
// Emitter light a white target right at the sensor sends back at 100 mA DC, in lux-equivalent;
// at kHalfReturnMm it sends back half of it.
constexpr double kFullReturnLux = 20000;
constexpr double kHalfReturnMm = 10;

int32_t threshold(uint8_t low, uint8_t high, bool signedResult, int bits) {
    const int32_t raw = low | (high << 8);
    if (!signedResult) return raw;
    // Two's complement of 16 bits, or of the low 12 bits at the lower resolutions (the program
    // writes negative thresholds sign-extended, so both readings agree).
    if (bits == 16) return static_cast<int16_t>(raw);
    return ((raw & 0xFFF) ^ 0x800) - 0x800;
}

}  // namespace

Tsr63118::Tsr63118(Scene scene, Options options) : scene_(std::move(scene)), options_(options) {}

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

size_t Tsr63118::write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return 0;
    // A command byte leaves the register pointer where it was.
    if (bytes[0] & 0x80) {
        if (bytes[0] == kSyncCommand) sync();
        return bytes.size();
    }
    const size_t taken = RegisterFileChip::write(bytes);
    // The conversion starts when the transaction ends, with everything it wrote.
    if (startPending_) {
        startPending_ = false;
        start();
    }
    return taken;
}

std::vector<uint8_t> Tsr63118::read(size_t n) {
    std::vector<uint8_t> out = RegisterFileChip::read(n);
    // The flag goes only after the read, so the read that clears it still shows it.
    if (flagRead_) {
        flagRead_ = false;
        setFlag(false);
        outOfWindow_ = 0;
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
            startPending_ = true;
            break;
        case 1:
            if (converting_ || armed_) startPending_ = true;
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

void Tsr63118::tick(uint64_t nowUs) {
    if (nowUs < now_) {
        // Someone put a new clock in place: the running conversion starts over on it.
        now_ = startUs_ = lastResultUs_ = nowUs;
        return;
    }
    now_ = nowUs;
    if (!converting_) return;
    if (periodUs_ == 0) {
        // Too short to tell apart: one conversion per moment the chip is looked at.
        if (continuous() && now_ > lastResultUs_) convert(now_, now_, true);
        return;
    }
    uint64_t due = (now_ - startUs_) / periodUs_;
    if (due == 0) return;
    if (!continuous()) {
        convert(startUs_, startUs_ + periodUs_, true);
        converting_ = false;
        return;
    }
    if (due > kMaxCatchUp) {
        startUs_ += (due - kMaxCatchUp) * periodUs_;
        due = kMaxCatchUp;
    }
    for (; due > 0; --due, startUs_ += periodUs_) convert(startUs_, startUs_ + periodUs_, true);
}

void Tsr63118::start() {
    converting_ = armed_ = integrating_ = false;
    if (operation() == Op::None) return;
    if (externalTiming()) {
        armed_ = true;
        return;
    }
    converting_ = true;
    startUs_ = now_;
    periodUs_ = conversionUs();
    if (periodUs_ == 0) {
        convert(now_, now_, true);
        converting_ = continuous();
    }
}

void Tsr63118::sync() {
    // Ignored in internal timing, in power down and after an external one-shot has ended.
    if (!armed_) return;
    if (integrating_) {
        convert(startUs_, now_, false);
        if (!continuous()) {
            armed_ = integrating_ = false;
            return;
        }
    }
    integrating_ = true;
    startUs_ = now_;
}

void Tsr63118::convert(uint64_t t0, uint64_t t1, bool internal) {
    const Op op = operation();
    const int bits = 16 - 4 * ((regs_[1] >> 2) & 3);
    const double fullScale = double(1 << bits);
    const double cycles = internal ? fullScale : double(t1 - t0) * kCyclesPerUs;
    const bool signedResult = op == Op::Prox && (regs_[1] & 0x80);
    const uint64_t span = t1 - t0;

    int32_t value = 0;
    if (regs_[0] & 0x08) {
        // Time-base readout: the integration's length in clock cycles.
        value = static_cast<int32_t>(std::min(std::floor(cycles), 65535.0));
    } else {
        double signal = 0;  // lux-equivalent
        double offset = 0;  // fraction of full scale
        switch (op) {
            case Op::Als:
                signal = scene_.sample(t0 + span / 2).ambientLux;
                break;
            case Op::Ir:
                signal = scene_.sample(t0 + span / 2).infrared;
                break;
            case Op::Prox: {
                const int current = (regs_[1] >> 4) & 3;  // 0 = 12.5 mA ... 3 = 100 mA
                const bool modulated = regs_[1] & 0x40;
                // The modulated emitter is on half the time.
                const double drive = 0.125 * (1 << current) * (modulated ? 0.5 : 1.0);
                auto returned = [&](const Light& l) {
                    const double d = l.distanceMm / kHalfReturnMm;
                    return kFullReturnLux * std::max(0.0, l.reflectance) * drive / (1.0 + d * d);
                };
                if (signedResult) {
                    // Emitter on in the first half, ambient alone in the second; the chip takes
                    // the second from the first, so infrared that rises meanwhile reads below 0.
                    const Light on = scene_.sample(t0 + span / 4);
                    const Light off = scene_.sample(t0 + 3 * span / 4);
                    signal = returned(on) + on.infrared - off.infrared;
                } else {
                    const Light l = scene_.sample(t0 + span / 2);
                    signal = returned(l) + l.infrared;
                }
                if (options_.proximityOffset)
                    offset = kOffsetAt12Bits[2 * (3 - current) + modulated] / 4096.0;
                break;
            }
            case Op::None:
                break;
        }
        double counts = std::floor(cycles * (signal / kRangeLux[regs_[1] & 3] + offset));
        if (std::isnan(counts)) counts = 0;
        const double lowest = signedResult ? -fullScale / 2 : 0;
        const double highest = signedResult ? fullScale / 2 - 1 : fullScale - 1;
        value = static_cast<int32_t>(std::clamp(counts, lowest, highest));
    }

    data_ = static_cast<uint16_t>(value);
    regs_[2] = static_cast<uint8_t>(data_ & 0xFF);
    regs_[3] = static_cast<uint8_t>(data_ >> 8);
    lastResultUs_ = t1;

    const int32_t low = threshold(regs_[4], regs_[5], signedResult, bits);
    const int32_t high = threshold(regs_[6], regs_[7], signedResult, bits);
    if (value < low || value > high) {
        outOfWindow_ = std::min(outOfWindow_ + 1, 16);
        if (outOfWindow_ >= kPersistence[regs_[0] & 3]) setFlag(true);
    } else {
        outOfWindow_ = 0;
    }
}

void Tsr63118::setFlag(bool on) {
    flag_ = on;
    regs_[0] = static_cast<uint8_t>(on ? regs_[0] | kFlagBit : regs_[0] & ~kFlagBit);
    setInterrupt(on);
}

}  // namespace sim
