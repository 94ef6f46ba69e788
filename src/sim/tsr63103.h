// The TSR63103 light sensor (and the TSR63104, the same chip at eight addresses, and the
// TSR63113, its 15-bit sibling) as a register model on the simulated board.
//
// Registers (auto-incrementing pointer):
//   R0 command: bit 7 ADC enable (0 holds the ADC in reset), bit 6 ADC core power down, bit 5
//      external timing, bits 3:2 measurement (00 diode 1, 01 diode 2, 10 diode 1 - diode 2),
//      bits 1:0 resolution (16, 12, 8, 4 bits; the TSR63113 15, 11, 7, 3)
//   R1 control: bit 5 interrupt flag (the chip's; writes leave it), bits 3:2 range (1000,
//      4000, 16000, 64000 lux full scale; the TSR63113 2000 ... 128000), bits 1:0 persistence
//      (1, 4, 8, 16 results)
//   R2 high interrupt limit, R3 low interrupt limit: the high byte of a 16-bit count
//   R4, R5 count, R6, R7 integration counter, low byte first (read only)
//   Registers from 8 up read 0 and ignore writes. A first byte 0x80 (end of conversion) or
//   0x40 (interrupt clear) is a command, not a register number.
//
// Diode 1 sees the scene's light and infrared, diode 2 the infrared; their difference is the
// light alone (never below 0). Internal timing converts continuously, every 100, 6.4, 0.4 or
// 0.025 ms by resolution: count = light / range x (2^N - 1), rounded, saturating; the counter
// reads 0. External timing: each end-of-conversion command latches the count and the cycles
// counted since the previous one (2^16 per 100 ms, at most 65535), the count being light /
// range x those cycles, saturating at 65535, and starts the next integration. With the ADC in
// reset count and counter read 0; powered down the chip converts nothing and keeps its last
// result. A result above R2 x 256 or below R3 x 256 for the persistence count in a row sets
// R1 bit 5 and INT (PB7 low); only the interrupt clear command takes them away.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sim/conversionchip.h"

namespace sim {

class Tsr63103 : public ConversionChip {
public:
    struct Options {
        // R0 to R3 at power-on: the ADC in reset until R0 is written.
        std::array<uint8_t, 4> powerOn{0x00, 0x00, 0xFF, 0x00};
        // By resolution field: the count's bits and one internal conversion.
        std::array<int, 4> bits{16, 12, 8, 4};
        std::array<uint32_t, 4> conversionUs{100000, 6400, 400, 25};
        // Full scale by range field.
        std::array<double, 4> rangeLux{1000, 4000, 16000, 64000};

        static Options tsr63103() { return {}; }
        static Options tsr63104() { return {}; }
        // No conversion times are known for the TSR63113: the TSR63103's.
        static Options tsr63113() {
            Options o;
            o.bits = {15, 11, 7, 3};
            o.rangeLux = {2000, 8000, 32000, 128000};
            return o;
        }
    };

    explicit Tsr63103(Scene scene = Scene::bench(), Options options = Options::tsr63103());

    const Options& options() const { return options_; }
    bool interruptFlag() const { return flag_; }
    // For tests: R4 to R7 read these bytes, whatever the chip converts, until released
    // (std::nullopt), so a window's decode of any count and counter can be driven.
    void holdData(std::optional<std::array<uint8_t, 4>> bytes);

    static constexpr uint8_t kEocCommand = 0x80;
    static constexpr uint8_t kClearIntCommand = 0x40;
    static constexpr int kRegisterCount = 8;

protected:
    void registerWritten(uint8_t index, uint8_t value) override;
    Timing timing() const override;
    void convert(uint64_t t0, uint64_t t1, bool internal) override;
    bool command(std::span<const uint8_t> bytes) override;

private:
    void latch(uint16_t count, uint16_t counter);
    void showData();
    void setFlag(bool on);

    Options options_;
    uint16_t count_ = 0;
    uint16_t counter_ = 0;
    std::optional<std::array<uint8_t, 4>> held_;
    PersistenceCounter outOfWindow_;
    bool flag_ = false;
};

}  // namespace sim
