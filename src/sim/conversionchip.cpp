/*
 * Converts light on a clock that moves only when tick() is called. A register write that asked for
 * a restart ends in start(), which reads timing() and converts at once, sets a period for tick()
 * to work off, or arms the chip for sync(). Each finished integration passes through result(),
 * which hands its time span to the model's convert().
 */
#include "sim/conversionchip.h"

#include <algorithm>
#include <cmath>

namespace sim {

size_t ConversionChip::write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return 0;
    if (command(bytes)) return bytes.size();
    const size_t taken = RegisterFileChip::write(bytes);
    if (startPending_) {
        startPending_ = false;
        start();
    }
    return taken;
}

void ConversionChip::tick(uint64_t nowUs) {
    if (nowUs < now_) {
        // Someone put a new clock in place: the running conversion starts over on it.
        now_ = startUs_ = lastResultUs_ = nowUs;
        return;
    }
    now_ = nowUs;
    if (!converting_) return;
    const bool continuous = timing().continuous;
    if (periodUs_ == 0) {
        // Too short to tell apart: one conversion per moment the chip is looked at.
        if (continuous && now_ > lastResultUs_) result(now_, now_, true);
        return;
    }
    // Whole periods since startUs_: started at 1000 with period 100, a tick at 1350 gives 3
    // results and leaves startUs_ at 1300, so the odd 50 µs count towards the next.
    uint64_t due = (now_ - startUs_) / periodUs_;
    if (due == 0) return;
    if (!continuous) {
        result(startUs_, startUs_ + periodUs_, true);
        converting_ = false;
        return;
    }
    if (due > kMaxCatchUp) {
        // Skipping whole periods keeps later conversions in step with the original start.
        startUs_ += (due - kMaxCatchUp) * periodUs_;
        due = kMaxCatchUp;
    }
    for (; due > 0; --due, startUs_ += periodUs_) result(startUs_, startUs_ + periodUs_, true);
}

void ConversionChip::start() {
    converting_ = armed_ = integrating_ = false;
    const Timing t = timing();
    if (!t.active) return;
    if (t.external) {
        armed_ = true;
        return;
    }
    converting_ = true;
    startUs_ = now_;
    periodUs_ = t.periodUs;
    if (periodUs_ == 0) {
        result(now_, now_, true);
        converting_ = t.continuous;
    }
}

void ConversionChip::sync() {
    // Ignored in internal timing, in power down and after an external one-shot has ended.
    if (!armed_) return;
    // The first sync after arming only opens an integration, as there is none to close yet.
    if (integrating_) {
        result(startUs_, now_, false);
        if (!timing().continuous) {
            armed_ = integrating_ = false;
            return;
        }
    }
    integrating_ = true;
    startUs_ = now_;
}

void ConversionChip::result(uint64_t t0, uint64_t t1, bool internal) {
    convert(t0, t1, internal);
    lastResultUs_ = t1;
}

int32_t ConversionChip::count(double cycles, double fraction, int bits, bool signedResult) {
    const double fullScale = double(1 << bits);
    const double lowest = signedResult ? -fullScale / 2 : 0;
    // At 12 bits this is 4095, or 2047 when signed. Clamping comes before the cast, which is
    // undefined for a double outside int32_t.
    const double highest = signedResult ? fullScale / 2 - 1 : fullScale - 1;
    return static_cast<int32_t>(clampCount(std::floor(cycles * fraction), lowest, highest));
}

double ConversionChip::returnedLight(const Light& l, double drive) {
    const double d = l.distanceMm / kHalfReturnMm;
    // At 30 mm d is 3, so a tenth of the light at contact returns.
    return kFullReturnLux * std::max(0.0, l.reflectance) * drive / (1.0 + d * d);
}

double ConversionChip::proximitySignal(uint64_t t0, uint64_t t1, double drive, bool ambientRemoved) {
    const uint64_t span = t1 - t0;
    if (ambientRemoved) {
        // The quarter points are the middles of the two halves.
        const Light on = scene_.sample(t0 + span / 4);
        const Light off = scene_.sample(t0 + 3 * span / 4);
        return returnedLight(on, drive) + on.infrared - off.infrared;
    }
    const Light l = middle(t0, t1);
    return returnedLight(l, drive) + l.infrared;
}

double ConversionChip::clampCount(double counts, double lowest, double highest) {
    // std::clamp would let NaN through to the integer cast.
    if (std::isnan(counts)) return 0;
    return std::clamp(counts, lowest, highest);
}

}  // namespace sim
