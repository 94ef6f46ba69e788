/*
 * Turns a time on the shared clock into light: script_ gives the plain value for the time since
 * the origin, and sample() lays drift and then noise over it. Each noisy sample advances the
 * generator, so a repeatable run needs the same seed and the same order of calls.
 */
#include "sim/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace sim {

Scene::Scene(const Light& light) : script_([light](uint64_t) { return light; }) {}

Scene Scene::fixed(const Light& light) {
    return Scene(light);
}

Scene Scene::scripted(Script script, uint64_t originUs) {
    Scene s;
    // An empty script leaves the dark default in place, since calling an empty std::function
    // throws.
    if (script) s.script_ = std::move(script);
    s.originUs_ = originUs;
    return s;
}

Scene Scene::bench() {
    Scene s = fixed({.ambientLux = 320, .infrared = 90, .reflectance = 0.35, .distanceMm = 30});
    s.setNoise(0.01).setDrift(0.04, 30);
    return s;
}

Scene Scene::fluorescent() {
    return fixed({.ambientLux = 800, .infrared = 2400, .reflectance = 0.35, .distanceMm = 30});
}

Scene Scene::daylight() {
    return fixed({.ambientLux = 600, .infrared = 10800, .reflectance = 0.35, .distanceMm = 30});
}

Scene Scene::incandescent() {
    return fixed({.ambientLux = 200, .infrared = 12000, .reflectance = 0.35, .distanceMm = 30});
}

Scene& Scene::setNoise(double fraction, uint32_t seed) {
    noise_ = std::max(0.0, fraction);
    rng_.seed(seed);
    // The distribution may hold back a spare value from the old sequence, which would spoil the
    // repeat.
    gauss_.reset();
    return *this;
}

Scene& Scene::setDrift(double fraction, double periodS) {
    drift_ = std::max(0.0, fraction);
    // sample() divides by the period, so zero or less keeps the previous one.
    if (periodS > 0) driftPeriodUs_ = periodS * 1e6;
    return *this;
}

Light Scene::base(uint64_t nowUs) const {
    return script_(nowUs > originUs_ ? nowUs - originUs_ : 0);
}

Light Scene::sample(uint64_t nowUs) {
    Light l = base(nowUs);
    if (noiseFree()) return l;
    const double t = double(nowUs > originUs_ ? nowUs - originUs_ : 0);
    // Both light channels share this factor, so drift alone keeps their ratio. With 0.04 over 30
    // s, 320 lux peaks at 332.8 after 7.5 s.
    const double drift = 1.0 + drift_ * std::sin(2.0 * std::numbers::pi * t / driftPeriodUs_);
    // Light never goes below dark, whatever the noise draws.
    auto noisy = [&](double v) { return std::max(0.0, v * (1.0 + noise_ * gauss_(rng_))); };
    l.ambientLux = noisy(l.ambientLux * drift);
    l.infrared = noisy(l.infrared * drift);
    l.reflectance = noisy(l.reflectance);
    return l;
}

}  // namespace sim
