// The TSR63120 light sensor as a register model on the simulated board: one command register
// and the result, an oscillator set by an external resistor.
//
// Registers (auto-incrementing pointer):
//   R0 command: bit 7 ADC core enabled (0 stops and keeps the result), bit 6 continuous (0:
//      one conversion after each write of R0 with bit 7 set), bit 5 infrared (0 visible
//      light), bits 4:2 timing (000 16, 001 12, 010 8, 011 4 bits internally timed; 100
//      external, ADC count; 101 external, time base; 110 and 111 convert nothing), bits 1:0
//      range (1000, 4000, 16000, 64000 lux x 500000 / Rext full scale)
//   R1, R2 the result, low and high byte
//   Writes to R1 and up change nothing; pointers from 3 up read 0. A lone byte 0x80 is the
//   sync command; any other lone byte sets the pointer. Power-on: all 0.
//
// The oscillator runs at 655 kHz x 500000 / Rext. An internal conversion integrates 2^n - 1
// clocks: count = light / full scale x (2^n - 1), rounded, saturating at 2^n - 1. In external
// timing each sync ends the integration the previous one began and starts the next, whatever
// bit 6 says (a one-shot write followed by two syncs, as the window sends them, reads the
// same either way): the ADC count is light / full scale x the clocks counted, the time base
// the clocks, both at most 65535. No interrupt output.
#pragma once

#include <cstdint>

#include "sim/conversionchip.h"

namespace sim {

class Tsr63120 : public ConversionChip {
public:
    struct Options {
        double rextOhms = 500000;

        static Options tsr63120() { return {}; }
    };

    explicit Tsr63120(Scene scene = Scene::bench(), Options options = Options::tsr63120());

    const Options& options() const { return options_; }
    // Oscillator clocks per µs.
    double clocksPerUs() const { return 0.655 * 500000 / options_.rextOhms; }

    static constexpr uint8_t kSyncCommand = 0x80;

protected:
    void registerWritten(uint8_t index, uint8_t value) override;
    Timing timing() const override;
    void convert(uint64_t t0, uint64_t t1, bool internal) override;
    bool command(std::span<const uint8_t> bytes) override;

private:
    int timingField() const { return (regs_[0] >> 2) & 7; }
    void showResult();

    Options options_;
    uint16_t result_ = 0;
};

}  // namespace sim
