// The conversion engine the simulated light sensors share: a register file whose chip converts
// the scene's light on the shared clock, once or continuously, timed by its own clock or by
// sync commands between which it integrates. A model says what its registers ask for
// (timing()) and turns one integration into its data registers (convert()); the engine runs
// the conversions forward whenever the board ticks the chip.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "sim/registerfilechip.h"
#include "sim/scene.h"

namespace sim {

class ConversionChip : public RegisterFileChip {
public:
    // A write whose first byte is a command (command() says so) goes no further; any other
    // write lands in the registers, and a restart that its bytes asked for (restart()) takes
    // place once, when the transaction ends, with everything it wrote.
    size_t write(std::span<const uint8_t> bytes) override;
    void tick(uint64_t nowUs) override;

    // Replacing the scene keeps the registers and a running conversion.
    void setScene(Scene scene) { scene_ = std::move(scene); }
    Scene& scene() { return scene_; }

    // After a long pause between accesses at most this many conversions are caught up
    // (far more than the longest persistence); older ones are skipped.
    static constexpr uint64_t kMaxCatchUp = 4096;
    // Results outside the thresholds in a row before a chip with persistence field 0..3
    // raises its interrupt.
    static constexpr int kPersistence[4] = {1, 4, 8, 16};
    // A white target right at the sensor sends back this much of a 100 mA DC emitter's light
    // (lux-equivalent), and half of it from kHalfReturnMm.
    static constexpr double kFullReturnLux = 20000;
    static constexpr double kHalfReturnMm = 10;
    // The emitter's light a target of l sends back; drive: the fraction of 100 mA DC.
    static double returnedLight(const Light& l, double drive);

protected:
    explicit ConversionChip(Scene scene) : scene_(std::move(scene)) {}

    // What the registers ask of the engine right now.
    struct Timing {
        bool active = false;      // false: powered down, in reset or an operation that converts nothing
        bool continuous = false;  // false: one result, then the chip stops
        bool external = false;    // integrations run between sync commands
        uint64_t periodUs = 0;    // internal timing: one conversion (0: at once)
    };
    virtual Timing timing() const = 0;
    // One result from an integration from t0 to t1 (shared clock, µs). internal: the chip's own
    // clock timed it over a whole conversion; otherwise it counted the cycles between syncs.
    virtual void convert(uint64_t t0, uint64_t t1, bool internal) = 0;
    // A first byte the chip takes as a command rather than a register number; the model acts
    // on it and returns true.
    virtual bool command(std::span<const uint8_t> bytes) {
        (void)bytes;
        return false;
    }

    // Starts over with the current registers when the write transaction ends.
    void restart() { startPending_ = true; }
    // Starts over now: internal timing converts from now, external timing waits for a sync.
    void start();
    // A sync command: ends the integration a previous sync began and starts the next (an
    // external one-shot stops after its first result). Ignored unless external timing waits.
    void sync();
    // Whether a conversion is under way or waits for syncs.
    bool running() const { return converting_ || armed_; }
    uint64_t now() const { return now_; }

    // Counts clamped to lowest..highest (a count that is not a number reads 0).
    static double clampCount(double counts, double lowest, double highest);
    // The count of an integration of cycles clock cycles at a resolution of bits: cycles x
    // fraction of full scale, the fraction dropped, saturating at 2^bits - 1, or within
    // -2^(bits-1) .. 2^(bits-1) - 1 for a signed result.
    static int32_t count(double cycles, double fraction, int bits, bool signedResult);

    // The scene in the middle of an integration from t0 to t1.
    Light middle(uint64_t t0, uint64_t t1) { return scene_.sample(t0 + (t1 - t0) / 2); }
    // What a proximity integration from t0 to t1 sees, lux-equivalent: the emitter's light
    // that the target sends back (drive: the fraction of 100 mA DC the emitter gets) and the
    // ambient infrared. With ambientRemoved the emitter is on in the first half and off in the
    // second, and the chip takes the second from the first, so infrared that rises meanwhile
    // reads below 0.
    double proximitySignal(uint64_t t0, uint64_t t1, double drive, bool ambientRemoved);

    Scene scene_;

private:
    void result(uint64_t t0, uint64_t t1, bool internal);

    uint64_t now_ = 0;
    // Internal timing: converting from startUs_, each conversion periodUs_ long.
    // External timing: armed_ waits for a sync, integrating_ runs from startUs_ to the next.
    bool converting_ = false;
    bool armed_ = false;
    bool integrating_ = false;
    uint64_t startUs_ = 0;
    uint64_t periodUs_ = 0;
    uint64_t lastResultUs_ = 0;
    bool startPending_ = false;
};

// Results outside an interrupt window in a row, up to the longest persistence.
class PersistenceCounter {
public:
    // Counts one result; true once the count reaches the persistence field's number.
    bool count(bool outside, int persistenceField) {
        n_ = outside ? std::min(n_ + 1, 16) : 0;
        return outside && n_ >= ConversionChip::kPersistence[persistenceField & 3];
    }
    void reset() { n_ = 0; }

private:
    int n_ = 0;
};

}  // namespace sim
