// The TSR63120 model, driven as its window drives it: writes with 0x88, reads with 0x89, the
// lone sync byte 0x80, and the external resistor as a model option.
#include "sim/tsr63120.h"

#include "chipfixture.h"
#include "sim/scene.h"

using namespace simtest;
using sim::Light;
using sim::Scene;
using sim::Tsr63120;

namespace {

// Checks a simulated light sensor by sending it bus writes, moving a fake clock and comparing the
// counts it reports with worked-out numbers. The fixture mounts a model with a chosen light and
// resistor, and a command starts the conversion. Since time passes only when a test advances the
// clock, results can be checked to the microsecond.
constexpr uint8_t W = 0x88;
constexpr uint8_t kEnable = 0x80, kContinuous = 0x40, kInfrared = 0x20;
// Values of one field in bits 2 to 4, so a command takes just one of them. Bits 0 and 1 stay free
// for the range: 0 is 1000 lux, 1 is 4000, 3 is 64000.
constexpr uint8_t kBits16 = 0x00, kBits12 = 0x04, kBits8 = 0x08, kBits4 = 0x0C, kAdcValue = 0x10,
                  kTimeBase = 0x14;

class Tsr63120Test : public ChipFixture {
protected:
    void SetUp() override {
        ChipFixture::SetUp();
        mount(Scene::fixed({}));
    }
    void mount(Scene scene, double rextOhms = 500000) {
        chip = mountAt(0x44, std::make_shared<Tsr63120>(std::move(scene), Tsr63120::Options{rextOhms}));
    }
    // ASSERT_EQ returns from this helper only, so after a failed send the calling test still runs
    // on.
    void command(uint8_t value) {
        ASSERT_EQ(send(sim::kI2cOutPipe, {0, W, 0, value}), usbkit::WD_STATUS_SUCCESS);
    }
    void syncCommand() { ASSERT_EQ(send(sim::kI2cOutPipe, {0, W, 0x80}), usbkit::WD_STATUS_SUCCESS); }
    uint16_t result() { return data(1); }
    // Kept so a test can change the light under a running model; mount() points it at the new one.
    std::shared_ptr<Tsr63120> chip;
};

TEST_F(Tsr63120Test, CommandRegisterResultAndPointer) {
    mount(Scene::fixed({.ambientLux = 300}));
    EXPECT_EQ(get(0, 4, 5), (Bytes{0, 0, 0, 0})) << "power-on: all 0";
    command(kEnable | kContinuous | kBits12);
    clock.sleepMs(7);
    EXPECT_EQ(get(0, 3, 4), (Bytes{0xC4, 0xCD, 0x04})) << "1229 after the command";
    // The clock is not advanced before the read below, so no new conversion can cover up a write
    // that took effect.
    ASSERT_EQ(send(sim::kI2cOutPipe, {0, W, 1, 0x11, 0x22, 0x33}), usbkit::WD_STATUS_SUCCESS);
    EXPECT_EQ(get(1, 3, 4), (Bytes{0xCD, 0x04, 0x00})) << "writes to R1 and up change nothing";
    // A lone byte other than the sync sets the pointer; a read without a register byte
    // goes on from there.
    ASSERT_EQ(send(sim::kI2cOutPipe, {0, W, 2}), usbkit::WD_STATUS_SUCCESS);
    // Asks for two bytes and names no register; the reply starts with that count.
    send(sim::kI2cOutPipe, {2, 0x89});
    EXPECT_EQ(reply(sim::kI2cInPipe), (Bytes{2, 0x04, 0x00}));
    syncCommand();
    EXPECT_EQ(get(0, 1), (Bytes{0xC4})) << "the sync is no register number";
}

TEST_F(Tsr63120Test, InternalConversionsByResolutionRangeAndResistor) {
    // Light 300, IR 200; count = light / (range x 500000 / Rext) x (2^n - 1), rounded; one
    // conversion is 2^n - 1 clocks of 655 kHz x 500000 / Rext.
    const Light light{.ambientLux = 300, .infrared = 200};
    const struct {
        const char* name;
        double rext;
        uint8_t r0;
        // Rounded up to a whole microsecond: 255 clocks at 655 kHz take 389.3, so 390.
        uint32_t conversionUs;
        // With 250 kOhm the full scale is 2000 lux: 300 / 2000 x 4095 = 614.25, so 614.
        uint16_t expected;
    } cases[] = {
        {"visible, 16 bits, 1000", 500000, kBits16, 100054, 19661},
        {"infrared, 16 bits", 500000, kInfrared | kBits16, 100054, 13107},
        {"12 bits", 500000, kBits12, 6252, 1229},
        {"8 bits, 4000", 500000, kBits8 | 1, 390, 19},
        {"4 bits", 500000, kBits4, 23, 5},
        {"250 kOhm: twice the full scale, half the time", 250000, kBits12, 3126, 614},
        {"100 kOhm, 64000: 320000 lux full scale", 100000, kBits16 | 3, 20011, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed(light), c.rext);
        command(kEnable | c.r0);
        clock.advanceUs(c.conversionUs - 1);
        EXPECT_EQ(result(), 0) << "not done a microsecond early";
        clock.advanceUs(1);
        EXPECT_EQ(result(), c.expected);
    }
}

TEST_F(Tsr63120Test, OneShotContinuousAndStop) {
    // 100 lux, then 200 from 20 ms after the command; 12 bits, 6252 µs a conversion.
    auto stepUp = [this] {
        // The step counts from the clock at the call, so each mount needs a fresh scene.
        return Scene::scripted([](uint64_t t) { return Light{.ambientLux = t < 20000 ? 100.0 : 200.0}; },
                               clock.nowUs());
    };
    mount(stepUp());
    command(kEnable | kBits12);
    clock.sleepMs(50);
    // 100 / 1000 x 4095 = 409.5, so 410. The light has long been 200 by now; a second conversion
    // would show 819.
    EXPECT_EQ(result(), 410) << "one conversion after the write";
    command(kEnable | kBits12);
    clock.sleepMs(7);
    EXPECT_EQ(result(), 819) << "each write with bit 7 converts once more";

    mount(stepUp());
    command(kEnable | kContinuous | kBits12);
    clock.sleepMs(50);
    EXPECT_EQ(result(), 819) << "continuous follows the light";
    command(kBits12);
    // Had conversions gone on, this light would read 3686.
    chip->setScene(Scene::fixed({.ambientLux = 900}));
    clock.sleepMs(50);
    EXPECT_EQ(result(), 819) << "bit 7 clear stops and keeps the result";
}

TEST_F(Tsr63120Test, SaturatesAtTwoToTheNLessOne) {
    const struct {
        uint8_t r0;
        uint16_t full;
    } cases[] = {{kBits16, 65535}, {kBits12, 4095}, {kBits8, 255}, {kBits4, 15}};
    for (auto c : cases) {
        SCOPED_TRACE(c.full);
        mount(Scene::fixed({.ambientLux = 1e7}));
        command(kEnable | c.r0 | 3);
        // Outlasts the slowest case, 16 bits at about 100.05 ms.
        clock.sleepMs(101);
        EXPECT_EQ(result(), c.full);
    }
}

TEST_F(Tsr63120Test, ExternalTimingBetweenSyncs) {
    // 640 lux at 64000: 1 % of the clocks counted; 655 clocks a millisecond.
    mount(Scene::fixed({.ambientLux = 640}));
    command(kEnable | kAdcValue | 3);  // a one-shot write, as the window's trigger steps
    clock.sleepMs(100);
    EXPECT_EQ(result(), 0) << "nothing before the first sync";
    syncCommand();
    clock.advanceUs(60000);
    syncCommand();
    // 60 ms x 655 = 39300 clocks, 1 % of which is 393.
    EXPECT_EQ(result(), 393) << "39300 clocks";
    clock.advanceUs(20000);
    syncCommand();
    EXPECT_EQ(result(), 131) << "each sync ends one integration and starts the next";

    command(kEnable | kTimeBase | 3);
    syncCommand();
    clock.advanceUs(20000);
    syncCommand();
    EXPECT_EQ(result(), 13100) << "time base: the clocks";
    // 131000 clocks, beyond what 16 bits hold.
    clock.advanceUs(200000);
    syncCommand();
    EXPECT_EQ(result(), 65535) << "at most 65535";

    // The mode goes back to counting light, so a working sync pair would leave 131 here, not the
    // old 65535.
    command(kAdcValue | 3);
    syncCommand();
    clock.advanceUs(20000);
    syncCommand();
    EXPECT_EQ(result(), 65535) << "syncs do nothing with the core disabled";
}

}  // namespace
