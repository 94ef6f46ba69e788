// The TSR63118 multi-function light, IR and proximity sensor as a register model on the
// simulated board; the TSR63111, TSR63121 and TSR63123 are the same register map to the
// program and are options of this model.
//
// Registers (auto-incrementing pointer; a multi-byte read or write moves through them):
//   R0 operation: bits 7:5 operation (000 power down, 001 ALS once, 010 IR once, 011 prox
//      once, 101 ALS cont., 110 IR cont., 111 prox cont.; 100 does nothing), bit 4 external
//      timing, bit 3 time-base readout, bit 2 interrupt flag (the chip's; writes leave it),
//      bits 1:0 persistence (1, 4, 8, 16 results)
//   R1 configuration: bit 7 proximity scheme (1 = ambient IR taken away, two's complement
//      result), bit 6 IR modulation (0 DC, 1 327.7 kHz), bits 5:4 IR driver current (00
//      12.5 mA ... 11 100 mA), bits 3:2 resolution (00 16, 01 12, 10 8, 11 4 bits), bits 1:0
//      range (1000, 4000, 16000, 64000 lux full scale)
//   R2, R3 data, low and high byte (read only)
//   R4, R5 low interrupt threshold; R6, R7 high interrupt threshold (low byte first)
//   R8 reserved test register: kept, no effect
//   Registers from 9 up read 0 and ignore writes. A first byte with bit 7 set is a command,
//   not a register number; 0x80 (sync) starts and ends an integration in external timing.
//
// Conversions run on the shared clock: the board ticks the chip before every access. A write
// of R0 (or of R1 while converting) starts over when its transaction ends. Every result is
// compared with the thresholds; the flag (and the INT output on PB7) comes on after the
// persistence count of results outside low..high in a row, and a read of R0 or R1 clears it.
// The time-base readout (R0 bit 3) works under internal timing too: it reads the cycles of a
// whole conversion (65535 at 16 bits, 4096 at 12).
//
// A chip without one of the three sensors (the TSR63121 has no light sensor, the TSR63123
// no proximity emitter) still runs the operation's conversions and thresholds, but its
// count is 0: the model's choice, as the windows never offer such an operation except
// through the register box or the TSR63123's Prox-IR button.
#pragma once

#include <array>
#include <cstdint>

#include "sim/conversionchip.h"

namespace sim {

class Tsr63118 : public ConversionChip {
public:
    struct Options {
        // The emitter's light that reaches the photodiode inside the package: proximity
        // readings carry it as an offset that depends on the driver current and modulation
        // (700 counts at 100 mA DC down to 30 at 12.5 mA 327.7 kHz, at 12 bits; scaled with
        // the integration). It is the offset the TSR63118 window subtracts.
        bool proximityOffset = true;
        // How long one conversion takes at 16, 12, 8 and 4 bits. At 8 and 4 bits the chip
        // needs 0.35 ms and 22 µs, less than any request the adapter can send after the
        // command, so the model has the result at once.
        std::array<uint32_t, 4> conversionUs{90000, 5625, 0, 0};
        // Which sensors the chip has; an operation on a missing one counts 0.
        bool light = true, infrared = true, proximity = true;

        static Options tsr63118() { return {}; }
        // The TSR63111's window has no offset subtraction, so its model reads without one.
        static Options tsr63111() {
            Options o;
            o.proximityOffset = false;
            return o;
        }
        // Infrared and proximity, no light sensor; no offset subtraction in its window.
        static Options tsr63121() {
            Options o = tsr63111();
            o.light = false;
            return o;
        }
        // Light and infrared, no proximity emitter.
        static Options tsr63123() {
            Options o = tsr63111();
            o.proximity = false;
            return o;
        }
    };

    explicit Tsr63118(Scene scene = Scene::bench(), Options options = Options::tsr63118());

    // I2cDevice
    std::vector<uint8_t> read(size_t n) override;

    const Options& options() const { return options_; }
    bool interruptFlag() const { return flag_; }

    static constexpr uint8_t kSyncCommand = 0x80;
    static constexpr int kRegisterCount = 9;

protected:
    void registerWritten(uint8_t index, uint8_t value) override;
    void registerRead(uint8_t index) override;
    Timing timing() const override;
    void convert(uint64_t t0, uint64_t t1, bool internal) override;
    bool command(std::span<const uint8_t> bytes) override;

private:
    enum class Op { None, Als, Ir, Prox };

    Op operation() const;
    void setFlag(bool on);

    Options options_;
    uint16_t data_ = 0;
    PersistenceCounter outOfWindow_;
    bool flag_ = false;
    bool flagRead_ = false;
};

}  // namespace sim
