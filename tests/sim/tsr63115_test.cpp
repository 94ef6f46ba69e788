// The four-register light-and-proximity model (TSR63115, TSR63122), driven with the requests
// its windows send: 0x89 in every request, a write followed by its read-back.
#include "sim/tsr63115.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "chipfixture.h"
#include "sim/scene.h"

using namespace simtest;
using sim::Light;
using sim::Scene;
using sim::Tsr63115;

namespace {

// R0
constexpr uint8_t kPowerDown = 0x00, kAlsOnce = 0x20, kIrOnce = 0x40, kProxOnce = 0x60;
constexpr uint8_t kAlsCont = 0xA0, kIrCont = 0xC0, kProxCont = 0xE0;
// Scheme 1 is bit 0 of R0 on this chip. It turns the proximity count into a signed difference, so
// tests that set it read through signedData.
constexpr uint8_t kExternal = 0x10, kTimeBase = 0x08, kScheme1 = 0x01;
// R1
constexpr uint8_t k100mA = 0x00, k50mA = 0x40, k12mA = 0xC0;
constexpr uint8_t kDC = 0x00, k1311kHz = 0x10, k327kHz = 0x30;
constexpr uint8_t kBits16 = 0x00, kBits12 = 0x04, kBits8 = 0x08, kBits4 = 0x0C;
// The range is bits 1:0 of R1: 0 is 1000 lux, 1 is 4000, 2 is 16000 and 3 is 64000. The tables
// write the second as a plain 1.
constexpr uint8_t kRange16000 = 0x02, kRange64000 = 0x03;

// Tests mount a scene, write the control register and then the command, move the simulated clock
// and read the count. Mounting again gives a new model with cleared registers, which keeps table
// rows independent of each other.
class Tsr63115Test : public ChipFixture {
protected:
    void SetUp() override {
        ChipFixture::SetUp();
        mount(Scene::fixed({}));
    }
    void mount(Scene scene, Tsr63115::Options options = Tsr63115::Options::tsr63115()) {
        chip = mountAt(0x44, std::make_shared<Tsr63115>(std::move(scene), options));
    }
    // The windows write one register at a time and read both back.
    void write(uint8_t reg, uint8_t value) {
        put(reg, {value});
        get(0, 2);
    }
    void configure(uint8_t r0, uint8_t r1) {
        // Control before command, because the command write starts the conversion and has to find
        // resolution and range already set.
        write(1, r1);
        write(0, r0);
    }
    std::shared_ptr<Tsr63115> chip;
};

TEST_F(Tsr63115Test, FourRegistersBehindTheAutoIncrementingPointer) {
    // The row starting at register 3 runs a write and a read past the last register. The extra
    // bytes are accepted and dropped, and the read returns zeros there instead of wrapping round
    // to register 0.
    const struct {
        const char* name;
        Bytes write;  // first register, then the data bytes
        uint8_t readFrom;
        Bytes expected;
    } cases[] = {
        {"command and control together", {0, 0x06, 0x74}, 0, {0x06, 0x74}},
        {"bits 2:1 of the command are kept", {0, 0x0E}, 0, {0x0E}},
        {"the count is read only", {2, 0x55, 0x66}, 2, {0x00, 0x00}},
        {"nothing from register 4 up", {3, 0x11, 0x22, 0x33}, 2, {0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed({}));
        put(c.write[0], Bytes(c.write.begin() + 1, c.write.end()));
        EXPECT_EQ(get(c.readFrom, static_cast<uint8_t>(c.expected.size())), c.expected);
    }
}

TEST_F(Tsr63115Test, EachResolutionIsReadyWithinTheWindowsWait) {
    const struct {
        // Four bits fewer take a sixteenth of the time: 100000, 6250, 390.6 and 24.4 microseconds,
        // here in whole microseconds. At 900 lux even 4 bits give 14, so a count of 0 can only
        // mean that no result is in yet.
        uint8_t bits;
        uint32_t conversionUs, windowWaitMs;
    } cases[] = {{kBits16, 100000, 118}, {kBits12, 6250, 8}, {kBits8, 391, 2}, {kBits4, 24, 2}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.bits));
        mount(Scene::fixed({.ambientLux = 900}));
        configure(kAlsOnce, c.bits);
        clock.advanceUs(c.conversionUs - 1);
        EXPECT_EQ(data(), 0) << "not done a microsecond early";
        clock.advanceUs(1);
        EXPECT_NE(data(), 0);
        // A new model is needed because the last one already holds a result, which would hide a
        // conversion that was too slow for the wait.
        mount(Scene::fixed({.ambientLux = 900}));
        configure(kAlsOnce, c.bits);
        clock.sleepMs(c.windowWaitMs);
        EXPECT_NE(data(), 0) << "read after the window's wait";
    }
}

TEST_F(Tsr63115Test, AMultiByteWriteActsOnceWithItsFinalRegisters) {
    mount(Scene::fixed({.ambientLux = 300}));
    put(1, {kBits16});
    // Operation and a 12-bit control in one transaction: one 12-bit conversion, not a 16-bit
    // one started by the first byte.
    put(0, {kAlsCont, kBits12});
    // After 6250 microseconds a 16-bit conversion would still be running and the count would read
    // 0. The 12-bit one is done: 300 / 1000 x 4096 = 1228.8, cut to 1228.
    clock.advanceUs(6250);
    EXPECT_EQ(data(), 1228);
}

// Counts are signal / range x 2^N with the fraction dropped: 200 of infrared gives 819.2, read as
// 819. Scheme 0 adds the reflected 200 to the ambient 200, giving 1638. Drive current and
// modulation scale the reflected part alone: half current at 327.7 kHz leaves 50 of 200, hence
// 204.
TEST_F(Tsr63115Test, CountsFromTheScene) {
    // Light 300, IR 200, a target sending back 200 lux-equivalent at 100 mA DC (0.02 at 10 mm).
    const Light light{.ambientLux = 300, .infrared = 200, .reflectance = 0.02, .distanceMm = 10};
    const struct {
        const char* name;
        uint8_t r0, r1;
        int32_t expected;  // signed in scheme 1
    } cases[] = {
        {"light, 12 bits, 1000", kAlsOnce, kBits12, 1228},
        {"light, 16 bits, 4000", kAlsCont, kBits16 | 1, 4915},
        {"IR, 12 bits, 1000", kIrOnce, kBits12, 819},
        {"IR continuous", kIrCont, kBits12, 819},
        {"prox scheme 0 adds the ambient IR", kProxOnce, kBits12 | k100mA | kDC, 1638},
        {"prox scheme 1 leaves it out", kProxOnce | kScheme1, kBits12 | k100mA | kDC, 819},
        {"12.5 mA is an eighth", kProxOnce | kScheme1, kBits12 | k12mA | kDC, 102},
        {"1311 kHz modulation halves it", kProxCont | kScheme1, kBits12 | k100mA | k1311kHz, 409},
        {"50 mA at 327.7 kHz", kProxOnce | kScheme1, kBits12 | k50mA | k327kHz, 204},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed(light));
        configure(c.r0, c.r1);
        // 118 ms outlasts the 100 ms of a 16-bit conversion, so one wait serves every row.
        clock.sleepMs(118);
        EXPECT_EQ(c.r0 & kScheme1 ? signedData() : data(), c.expected);
    }
}

TEST_F(Tsr63115Test, ASaturatedCountIsExactlyFullScaleLessOne) {
    const struct {
        uint8_t bits;
        uint16_t full, signedLowest;
    } cases[] = {{kBits16, 0xFFFF, 0x8000},
                 {kBits12, 0x0FFF, 0xF800},
                 {kBits8, 0x00FF, 0xFF80},
                 {kBits4, 0x000F, 0xFFF8}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.bits));
        mount(Scene::fixed({.ambientLux = 1e7, .infrared = 1e7, .reflectance = 1}));
        // The three operations run on one chip. Each configure starts a new conversion, and the
        // wait covers the longest one.
        for (uint8_t op : {kAlsOnce, kIrOnce, kProxOnce}) {
            configure(op, c.bits | kRange64000);
            clock.sleepMs(118);
            EXPECT_EQ(data(), c.full) << "operation " << int(op);
        }
        // Infrared that jumps while the emitter is off: the most negative count of the
        // resolution, in 16-bit two's complement.
        Tsr63115::Options slow;
        // At 4 bits a normal conversion ends after 24 microseconds, long before the step at 50 ms.
        // Stretching all four to 100 ms puts the step exactly between the emitter half and the
        // ambient half.
        slow.conversionUs = {100000, 100000, 100000, 100000};
        mount(Scene::scripted([](uint64_t t) { return Light{.infrared = t < 50000 ? 0.0 : 1e7}; },
                              clock.nowUs()),
              slow);
        put(1, {uint8_t(c.bits | kRange64000)});
        // The difference is then 0 - 1e7, held at the lowest signed value: -2048 at 12 bits, which
        // is F800 once sign-extended, and -8 or FFF8 at 4 bits.
        put(0, {kProxOnce | kScheme1});
        clock.sleepMs(118);
        EXPECT_EQ(data(), c.signedLowest);
    }
}

TEST_F(Tsr63115Test, SchemeOneIsSixteenBitTwosComplementAtTwelveBits) {
    // Ambient IR steps from 100 to 150 between the emitter half (around 1562 µs) and the
    // ambient half (around 4687 µs) of a 12-bit conversion: -205.
    mount(Scene::scripted([](uint64_t t) { return Light{.infrared = t < 3000 ? 100.0 : 150.0}; },
                          clock.nowUs()));
    put(1, {kBits12});
    put(0, {kProxOnce | kScheme1});
    clock.sleepMs(8);
    // There is no target, so the emitter adds nothing: (100 - 150) / 1000 x 4096 = -204.8, taken
    // down to -205. That is 0xFF33, sent low byte first.
    EXPECT_EQ(get(2, 2, 3), (Bytes{0x33, 0xFF}));
}

TEST_F(Tsr63115Test, ExternalTimingAndTimeBaseBetweenSyncs) {
    // 640 lux at range 64000: 1 % of full scale per 65536 cycles (100 ms).
    mount(Scene::fixed({.ambientLux = 640}));
    configure(kAlsCont | kExternal, kBits16 | kRange64000);
    clock.sleepMs(200);
    EXPECT_EQ(data(), 0) << "nothing before the first sync";
    sync();
    clock.advanceUs(50000);
    sync();
    // 50 ms is half of the 65536 cycles, so half of 1 % of full scale: 327.68, cut to 327. The 10
    // ms that follow give 65.5, cut to 65.
    EXPECT_EQ(data(), 327);
    clock.advanceUs(10000);
    sync();
    EXPECT_EQ(data(), 65) << "each sync ends one integration and starts the next";

    configure(kAlsCont | kExternal | kTimeBase, kBits16 | kRange64000);
    // Writing the command again needs a new first sync to start an integration; the second one
    // latches its length. 10 ms is 6553.6 cycles, cut to 6553, whatever the light.
    sync();
    clock.advanceUs(10000);
    sync();
    EXPECT_EQ(data(), 6553) << "the integration in clock cycles";

    configure(kAlsOnce | kTimeBase, kBits12);
    clock.sleepMs(8);
    EXPECT_EQ(data(), 4096) << "time base under internal timing: one conversion's cycles";
}

TEST_F(Tsr63115Test, NoInterruptOutput) {
    mount(Scene::fixed({.ambientLux = 1e7}));
    // On the TSR63118 registers 4 to 7 are the interrupt thresholds, and with zeros there a
    // saturated count would raise the flag. Here the bytes go nowhere and the pin stays high.
    put(4, {0x00, 0x00, 0x00, 0x00});
    configure(kAlsCont, kBits12);
    clock.sleepMs(100);
    EXPECT_EQ(data(), 4095);
    EXPECT_FALSE(pin());
}

// The paired measurement of the window as the wire sees it: proximity once, its count, IR
// once, its count, power down; each conversion waited for as the window waits at 12 bits.
TEST_F(Tsr63115Test, PairedMeasurementReadsProximityThenInfrared) {
    mount(Scene::fixed({.ambientLux = 300, .infrared = 200, .reflectance = 0.02, .distanceMm = 10}));
    write(1, 0x74);  // 50 mA, 327.7 kHz, 12 bits, 1000 lux
    write(0, kProxOnce);
    clock.sleepMs(8);
    // Scheme 0, so both parts count: 50 + 200 = 250 of 1000, which is exactly 1024 of 4096.
    EXPECT_EQ(data(), 1024) << "a quarter of the emitter's 200 plus the ambient 200";
    write(0, kIrOnce);
    clock.sleepMs(8);
    EXPECT_EQ(data(), 819);
    write(0, kPowerDown);
    clock.sleepMs(100);
    EXPECT_EQ(data(), 819) << "power down keeps the last count";
}

TEST_F(Tsr63115Test, WithoutLightSensingTheAlsCodesReadZero) {
    mount(Scene::fixed({.ambientLux = 300, .infrared = 200}), Tsr63115::Options::tsr63122());
    // The infrared check after the loop shows that the chip does convert, so these zeros come from
    // the light channel and not from an idle model.
    for (uint8_t op : {kAlsOnce, kAlsCont}) {
        configure(op, kBits12);
        clock.sleepMs(8);
        EXPECT_EQ(data(), 0) << int(op);
    }
    configure(kIrCont, kBits12);
    clock.sleepMs(8);
    EXPECT_EQ(data(), 819) << "infrared as the TSR63115";
}

TEST_F(Tsr63115Test, LightSourcePresetsFallInTheSequencesRatioBands) {
    // The sequence: ALS once, IR once at 12 bits and 16000 lux; ratio = IR / light, rounded.
    const struct {
        const char* name;
        Scene scene;
        double lowest, highest;
    } cases[] = {
        {"fluorescent", Scene::fluorescent(), 0, 9},
        {"daylight", Scene::daylight(), 10, 26},
        {"incandescent", Scene::incandescent(), 27, 1e9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(c.scene);
        // 0x76 is the 0x74 of the paired measurement with range field 2, so 16000 lux at 12 bits,
        // one step per 3.9 lux.
        write(1, 0x76);
        write(0, kAlsOnce);
        clock.sleepMs(120);
        const uint16_t als = data();
        write(0, kIrOnce);
        clock.sleepMs(120);
        const uint16_t ir = data();
        // A zero here would be the divisor below. ASSERT ends the whole test, so no ratio is
        // formed from it.
        ASSERT_GT(als, 0);
        ASSERT_LT(ir, 4095) << "no saturated channel";
        // Rounding to a whole number is what makes the bands meet without a gap: 9.4 counts as 9
        // and 9.6 as 10. An exact half goes to the even neighbour under the default rounding mode.
        const double r = std::nearbyint(double(ir) / als);
        EXPECT_GE(r, c.lowest);
        EXPECT_LE(r, c.highest);
    }
}

// Scripted Prox-IR pairs: each paired measurement of a window reads the script's next step.
class Tsr63115PairScript : public Tsr63115Test {
protected:
    // The defaulted comparison lets EXPECT_EQ compare single pairs and whole vectors of them.
    struct Pair {
        int32_t prox, ir;
        bool operator==(const Pair&) const = default;
    };
    // The window's paired measurement: proximity once, IR once, power down, each conversion
    // waited for as long as a 16-bit one takes.
    Pair measure(uint8_t r0Bits = 0) {
        // The extra bits go into the proximity command alone; the infrared command keeps its plain
        // code, so its count is read unsigned in both schemes.
        write(0, kProxOnce | r0Bits);
        clock.sleepMs(118);
        const int32_t prox = r0Bits & kScheme1 ? signedData() : data();
        write(0, kIrOnce);
        clock.sleepMs(118);
        const int32_t ir = data();
        write(0, kPowerDown);
        return {prox, ir};
    }
};

// A step holds the emitter's share and the infrared, in counts at the given control byte. Scheme 0
// reads their sum, so {1000, 300} is seen as 1300 and 300. Sums are held at full scale: 4000 + 200
// reads 4095 at 12 bits.
TEST_F(Tsr63115PairScript, EachPairReadsItsStepAtTheControlItWasScriptedFor) {
    using Step = Tsr63115::ProxIrStep;
    const struct {
        const char* name;
        uint8_t control;
        std::vector<Step> steps;
        std::vector<Pair> expected;
    } cases[] = {
        {"the load's 50 mA, 327.7 kHz, 12 bits, 1000 lux",
         0x74,
         {{1000, 300}, {900, 0}, {0, 50}, {1200, 2500}},
         {{1300, 300}, {900, 0}, {50, 50}, {3700, 2500}}},
        {"16 bits, 100 mA DC", kBits16 | k100mA | kDC, {{40000, 20000}, {1, 0}}, {{60000, 20000}, {1, 0}}},
        {"8 bits, 12.5 mA, range 64000",
         kBits8 | k12mA | kRange64000,
         {{100, 100}, {7, 3}},
         {{200, 100}, {10, 3}}},
        {"a saturated count is the full scale",
         0x74,
         {{4000, 200}, {100, 5000}},
         {{4095, 200}, {4095, 4095}}},
        {"the last step holds", 0x74, {{500, 10}}, {{510, 10}, {510, 10}, {510, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This scene would give 1024 and 819 at 0x74, values that no row expects, so a count
        // leaking through from the scene would fail the comparison.
        mount(Scene::fixed({.ambientLux = 300, .infrared = 200, .reflectance = 0.02, .distanceMm = 10}));
        chip->setPairScript(Tsr63115::pairSteps(c.steps, c.control));
        write(1, c.control);
        std::vector<Pair> got;
        for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(measure());
        EXPECT_EQ(got, c.expected);
        // The number of pairs goes on rising while the last step is being repeated; the last row
        // has one step but counts three pairs.
        EXPECT_EQ(chip->pairsMeasured(), int(c.expected.size()));
    }
}

TEST_F(Tsr63115PairScript, SchemeOneReadsTheDifferenceAlone) {
    chip->setPairScript(Tsr63115::pairSteps({{1000, 300}, {0, 300}}, 0x74));
    write(1, 0x74);
    EXPECT_EQ(measure(kScheme1), (Pair{1000, 300}));
    EXPECT_EQ(measure(kScheme1), (Pair{0, 300}));
}

TEST_F(Tsr63115PairScript, AJumpCountsPairsNotTime) {
    chip->setPairScript(Tsr63115::pairJump({1000, 100}, 3, {1400, 100}, 0x74));
    write(1, 0x74);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(measure(), (Pair{1100, 100})) << i;
        // Five idle seconds between pairs would carry a script driven by the clock past its jump.
        // The first value still holds for exactly three pairs.
        clock.sleepMs(5000);
    }
    EXPECT_EQ(measure(), (Pair{1500, 100}));
    EXPECT_EQ(measure(), (Pair{1500, 100}));
    EXPECT_EQ(chip->pairsMeasured(), 5);
}

TEST_F(Tsr63115PairScript, AWanderingDifferenceStaysAroundItsCentreAndRepeats) {
    chip->setPairScript(Tsr63115::pairWander({1000, 50}, 100, 8, 0x74));
    write(1, 0x74);
    std::vector<int32_t> d;
    // Sixteen pairs are two full periods of eight, which the repeat check below compares value by
    // value.
    for (int i = 0; i < 16; ++i) {
        const Pair p = measure();
        ASSERT_EQ(p.ir, 50);
        d.push_back(p.prox - p.ir);
    }
    EXPECT_EQ(*std::min_element(d.begin(), d.end()), 900);
    EXPECT_EQ(*std::max_element(d.begin(), d.end()), 1100);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(d[i], d[i + 8]) << i;
    // 71 is the largest step of a sine of amplitude 100 taken at eight points a period: 100 x
    // 0.707 = 70.7. A jump from one extreme straight to the other would be 200.
    for (size_t i = 1; i < d.size(); ++i) EXPECT_LE(std::abs(d[i] - d[i - 1]), 71) << i;
}

TEST_F(Tsr63115PairScript, LightStaysWithTheSceneAndAnEmptyScriptGivesProximityBack) {
    mount(Scene::fixed({.ambientLux = 300, .infrared = 200, .reflectance = 0.02, .distanceMm = 10}));
    chip->setPairScript(Tsr63115::pairSteps({{2000, 0}}, 0x74));
    write(1, 0x74);
    write(0, kAlsOnce);
    clock.sleepMs(8);
    EXPECT_EQ(data(), 1228) << "300 lux at 12 bits, 1000 lux";
    EXPECT_EQ(measure(), (Pair{2000, 0}));
    // Removing the script also sets the pair count back to zero, and pairs measured without a
    // script are not counted.
    chip->setPairScript(nullptr);
    EXPECT_EQ(measure(), (Pair{1024, 819})) << "the scene's target and infrared again";
    EXPECT_EQ(chip->pairsMeasured(), 0);
}

}  // namespace
