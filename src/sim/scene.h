// What the simulated light sensors look at: ambient light, ambient infrared and a reflecting
// target in front of the IR emitter, as a function of time, with a little noise and a slow
// drift so a chart has something to show. Tests use a fixed scene (no noise, no drift) or a
// scripted one (a function of time, such as a target that moves in and out).
//
// Not thread-safe: a scene lives inside a chip model, which the board's lock guards.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace sim {

// The light at one moment. Infrared is given in lux-equivalent at the photodiode, so a chip
// turns both channels into counts the same way (light / range x full scale).
struct Light {
    double ambientLux = 0;
    double infrared = 0;
    // The target in front of the emitter: the fraction of the emitter's light it sends back
    // (0 = no target) and its distance from the sensor.
    double reflectance = 0;
    double distanceMm = 0;
};

class Scene {
public:
    // The scene's light at a time, in µs since the scene's origin.
    using Script = std::function<Light(uint64_t sinceOriginUs)>;

    // A constant, noise-free scene (dark when default-constructed).
    Scene() : Scene(Light{}) {}
    static Scene fixed(const Light& light);
    // Follows script; times before originUs (on the shared clock) count as the origin.
    // Noise-free until setNoise/setDrift say otherwise.
    static Scene scripted(Script script, uint64_t originUs = 0);
    // The bench of a running program: office light, some infrared, a hand-held target at a
    // few centimetres, 1 % noise and a 4 % drift over half a minute.
    static Scene bench();
    // Three light sources for the light-and-proximity chip's sequence, which tells them apart
    // by the ratio of the IR count to the light count at 12 bits and 16000 lux: a fluorescent
    // lamp (ratio 3), daylight (18) and an incandescent lamp (60), each with the bench's
    // target. Noise-free, so the ratio is exact.
    static Scene fluorescent();
    static Scene daylight();
    static Scene incandescent();

    // Relative noise of each sample (standard deviation as a fraction of the value), drawn
    // from a seeded generator so a run can be repeated.
    Scene& setNoise(double fraction, uint32_t seed = 1);
    // Slow sinusoidal change of ambient light and infrared: amplitude as a fraction of the
    // value, period in seconds.
    Scene& setDrift(double fraction, double periodS);

    // The light at nowUs (shared clock), noise and drift applied; every call draws new noise.
    Light sample(uint64_t nowUs);
    // The light at nowUs as scripted, without noise or drift.
    Light base(uint64_t nowUs) const;

    bool noiseFree() const { return noise_ == 0 && drift_ == 0; }

private:
    explicit Scene(const Light& light);

    Script script_;
    uint64_t originUs_ = 0;
    double noise_ = 0;
    double drift_ = 0;
    double driftPeriodUs_ = 30e6;
    std::mt19937 rng_{1};
    std::normal_distribution<double> gauss_{0.0, 1.0};
};

}  // namespace sim
