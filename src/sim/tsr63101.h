// The TSR63101 light sensor (and the TSR63102, the same chip at one of eight addresses) as a
// model on the simulated board. It has no register map: the first byte of a write is the
// mode byte, which selects what the chip does and starts it; a read returns the result
// without a register address.
//
// Mode bytes: 0x00, 0x04 and 0x08 start (or restart) a conversion of diode 1, diode 2 or
// their difference (never below 0), taking 100, 100 and 200 ms; 0x8C (power down) and 0x0C
// (reset, result 0) stop conversions; 0xA5 (loop-back test) makes every data byte read 0xA5
// until another mode byte comes. Any other byte starts nothing and leaves a running
// conversion to finish. Bytes after the mode byte (the mode write's trailing 0) are ignored.
//
// A read returns count low, count high, counter low, counter high of the last completed
// conversion, then zeros; the counter is 0, as conversions are internally timed. Diode 1 sees
// the scene's light and infrared, diode 2 the infrared: count = light / full scale x 65536,
// saturating at 65535. Power-on: powered down, result 0. No interrupt output.
#pragma once

#include <cstdint>

#include "sim/conversionchip.h"

namespace sim {

class Tsr63101 : public ConversionChip {
public:
    struct Options {
        // Where the chip answers: the TSR63101 at 0x44, a TSR63102 at one of 0x40 to 0x47.
        uint8_t address = 0x44;
        // Lux (or lux-equivalent infrared) that gives a full-scale count: the program's chart
        // starts at 15000 counts, so the bench's light lands in it.
        double fullScaleLux = 4000;

        static Options tsr63101() { return {}; }
        // Addresses outside 0x40 to 0x47 fall back to 0x44.
        static Options tsr63102(uint8_t addr7) {
            Options o;
            if (addr7 >= 0x40 && addr7 <= 0x47) o.address = addr7;
            return o;
        }
    };

    explicit Tsr63101(Scene scene = Scene::bench(), Options options = Options::tsr63101());

    // I2cDevice
    size_t write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> read(size_t n) override;

    const Options& options() const { return options_; }
    uint8_t mode() const { return mode_; }

    static constexpr uint8_t kDiode1 = 0x00, kDiode2 = 0x04, kDifference = 0x08;
    static constexpr uint8_t kPowerDown = 0x8C, kReset = 0x0C, kLoopBack = 0xA5;

protected:
    Timing timing() const override;
    void convert(uint64_t t0, uint64_t t1, bool internal) override;

private:
    Options options_;
    uint8_t mode_ = kPowerDown;
    // The mode of the conversion under way (a later unknown byte leaves it running).
    uint8_t measuring_ = kPowerDown;
    uint16_t count_ = 0;
};

}  // namespace sim
