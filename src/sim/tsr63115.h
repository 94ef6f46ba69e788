// The TSR63115 light and proximity sensor (and the TSR63122, the same chip without its light
// sensor) as a register model on the simulated board: four registers, no interrupt output.
//
// Registers (auto-incrementing pointer):
//   R0 command: bits 7:5 operation (000 power down, 001 ALS once, 010 IR once, 011 prox once,
//      101 ALS cont., 110 IR cont., 111 prox cont.; 100 does nothing), bit 4 external timing,
//      bit 3 time-base readout, bits 2:1 kept, bit 0 proximity scheme 1 (ambient IR taken
//      away)
//   R1 control: bits 7:6 IR driver current (00 100 mA, 01 50, 10 25, 11 12.5), bits 5:4
//      modulation (00 DC, 01 1311, 10 655.3, 11 327.7 kHz), bits 3:2 resolution (00 16, 01
//      12, 10 8, 11 4 bits), bits 1:0 range (1000, 4000, 16000, 64000 lux full scale)
//   R2, R3 the count, low and high byte (read only)
//   Registers from 4 up read 0 and ignore writes. A first byte with bit 7 set is a command;
//   0x80 (sync) starts and ends an integration in external timing.
//
// A write of R0 or R1 starts over when its transaction ends, so a multi-byte write acts once
// with its final registers. Counts are light / range x 2^bits, a saturated count exactly
// 2^bits - 1. Scheme-1 proximity is signed, -2^(bits-1) .. 2^(bits-1) - 1, and reads as 16-bit
// two's complement at every resolution (-1 is FF FF at 12 bits too). A modulated emitter
// sends half the light of DC at any of the three frequencies; the package adds no offset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/conversionchip.h"

namespace sim {

class Tsr63115 : public ConversionChip {
public:
    struct Options {
        // The light sensor; without it the ALS codes run their conversions and count 0.
        bool light = true;
        // One conversion at 16, 12, 8 and 4 bits: the integration clock's 65536, 4096, 256
        // and 16 cycles, within the windows' 118, 8, 2 and 2 ms waits.
        std::array<uint32_t, 4> conversionUs{100000, 6250, 391, 24};

        static Options tsr63115() { return {}; }
        static Options tsr63122() {
            Options o;
            o.light = false;
            return o;
        }
    };

    explicit Tsr63115(Scene scene = Scene::bench(), Options options = Options::tsr63115());

    const Options& options() const { return options_; }

    // Scripted Prox-IR pairs, for the windows' stability check and adjusted reading, whose
    // tables need the difference of each paired measurement, not of each moment. The n-th
    // proximity conversion since the script was set (n from 0) sees the light of pair n, and
    // the IR conversions after it see the same light; the light sensor keeps looking at the
    // scene. Counts still follow from the light and the registers.
    using PairScript = std::function<Light(int pair)>;
    // An empty script gives the proximity and IR conversions back to the scene.
    void setPairScript(PairScript script);
    // Proximity conversions since the script was set.
    int pairsMeasured() const { return pair_; }

    // What one pair should read: the IR count, and the proximity count less it.
    struct ProxIrStep {
        int32_t difference = 0;
        int32_t ir = 0;
    };
    // The light whose pair reads step at the control register (R1) given: proximity
    // difference + ir in scheme 0 and difference in scheme 1, IR ir; a count beyond the
    // resolution saturates. A negative difference reads as 0: no target sends back less
    // than nothing.
    static Light pairLight(ProxIrStep step, uint8_t control);
    // Pair n reads steps[n]; the last step holds from then on.
    static PairScript pairSteps(std::vector<ProxIrStep> steps, uint8_t control);
    // A difference that jumps: pairsBefore pairs read before, every later one after.
    static PairScript pairJump(ProxIrStep before, int pairsBefore, ProxIrStep after, uint8_t control);
    // A difference that wanders around centre's by up to amplitude, one sine cycle every
    // period pairs, rounded to whole counts; the IR count stays.
    static PairScript pairWander(ProxIrStep centre, int32_t amplitude, int period, uint8_t control);

    static constexpr uint8_t kSyncCommand = 0x80;
    static constexpr int kRegisterCount = 4;

protected:
    void registerWritten(uint8_t index, uint8_t value) override;
    Timing timing() const override;
    void convert(uint64_t t0, uint64_t t1, bool internal) override;
    bool command(std::span<const uint8_t> bytes) override;

private:
    Options options_;
    uint16_t data_ = 0;
    PairScript script_;
    int pair_ = 0;
};

}  // namespace sim
