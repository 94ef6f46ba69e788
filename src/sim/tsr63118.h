// The TSR63118 multi-function light, IR and proximity sensor (and the TSR63111, the same chip
// to the program) as a register model on the simulated board.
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
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "sim/registerfilechip.h"
#include "sim/scene.h"

namespace sim {

class Tsr63118 : public RegisterFileChip {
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

        static Options tsr63118() { return {}; }
        // The TSR63111's window has no offset subtraction, so its model reads without one.
        static Options tsr63111() {
            Options o;
            o.proximityOffset = false;
            return o;
        }
    };

    explicit Tsr63118(Scene scene = Scene::bench(), Options options = Options::tsr63118());

    // I2cDevice
    size_t write(std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> read(size_t n) override;
    void tick(uint64_t nowUs) override;

    // Replacing the scene keeps the registers and a running conversion.
    void setScene(Scene scene) { scene_ = std::move(scene); }
    Scene& scene() { return scene_; }
    const Options& options() const { return options_; }
    bool interruptFlag() const { return flag_; }

    static constexpr uint8_t kSyncCommand = 0x80;
    static constexpr int kRegisterCount = 9;
    // After a long pause between accesses at most this many conversions are caught up
    // (far more than the longest persistence); older ones are skipped.
    static constexpr uint64_t kMaxCatchUp = 4096;

protected:
    void registerWritten(uint8_t index, uint8_t value) override;
    void registerRead(uint8_t index) override;

private:
    enum class Op { None, Als, Ir, Prox };

    Op operation() const;
    bool continuous() const { return regs_[0] & 0x80; }
    bool externalTiming() const { return regs_[0] & 0x10; }
    uint32_t conversionUs() const { return options_.conversionUs[(regs_[1] >> 2) & 3]; }
    void start();
    void sync();
    void convert(uint64_t t0, uint64_t t1, bool internal);
    void setFlag(bool on);

    Scene scene_;
    Options options_;
    uint64_t now_ = 0;
    // Internal timing: converting from startUs_, each conversion conversionUs long.
    // External timing: armed_ waits for a sync, integrating_ runs from startUs_ to the next.
    bool converting_ = false;
    bool armed_ = false;
    bool integrating_ = false;
    uint64_t startUs_ = 0;
    uint64_t periodUs_ = 0;
    uint64_t lastResultUs_ = 0;
    uint16_t data_ = 0;
    int outOfWindow_ = 0;
    bool flag_ = false;
    bool flagRead_ = false;
    bool startPending_ = false;
};

}  // namespace sim
