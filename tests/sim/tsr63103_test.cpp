// The light-only model (TSR63103, TSR63104, TSR63113), driven as its windows drive it: writes
// with 0x88, reads with 0x89, the bare commands 0x80 (end of conversion) and 0x40 (clear
// interrupt), and the pin sample through the window's own 5-byte GPIO exchange.
#include "sim/tsr63103.h"

#include "chipfixture.h"
#include "sim/scene.h"

using namespace simtest;
using sim::kGpioInPipe;
using sim::kGpioOutPipe;
using sim::Light;
using sim::Scene;
using sim::Tsr63103;

namespace {

// The chip is mounted at 0x44; shifted left by one that gives 0x88 for writes, and setting bit 0
// gives the 0x89 that reads use.
constexpr uint8_t W = 0x88;
// R0
constexpr uint8_t kEnable = 0x80, kPowerDown = 0x40, kExternal = 0x20;
// The diode field is bits 3:2 of R0. kD1 is zero, so ORing it in names the channel without
// changing the byte; the resolution goes in bits 1:0 as a plain 0 to 3.
constexpr uint8_t kD1 = 0x00, kD2 = 0x04, kD1MinusD2 = 0x08;
// R1 range field
constexpr uint8_t kRange4 = 0x04, kRange64 = 0x0C;

// Every test talks to a model at 0x44 through USB requests. A second mount in a test or table row
// puts a new model there, with power-on registers and no result, while the simulated clock runs
// on. Scripted scenes therefore take the current time as their origin.
class Tsr63103Test : public ChipFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because mounting relies on what it sets up. The dark scene
        // mounted next is a default that tests replace when they need light.
        ChipFixture::SetUp();
        mount(Scene::fixed({}));
    }
    void mount(Scene scene, Tsr63103::Options options = Tsr63103::Options::tsr63103()) {
        chip = mountAt(0x44, std::make_shared<Tsr63103>(std::move(scene), options));
    }
    // One register at a time with the write address, as the window's write handlers do.
    void write(uint8_t reg, uint8_t value) {
        // ASSERT_EQ in a helper returns from the helper alone, so a refused request marks the test
        // failed but the caller still goes on to its next line.
        ASSERT_EQ(send(sim::kI2cOutPipe, {0, W, reg, value}), usbkit::WD_STATUS_SUCCESS);
    }
    void command(uint8_t byte) { ASSERT_EQ(send(sim::kI2cOutPipe, {0, W, byte}), usbkit::WD_STATUS_SUCCESS); }
    void configure(uint8_t r0, uint8_t r1) {
        // R1 goes first so that range and persistence are in place when the R0 write starts the
        // conversions. In the other order the first conversion would begin under the old R1.
        write(1, r1);
        write(0, r0);
    }
    // Registers 4 and 5 hold the count, low byte first: 48 01 reads as 0x0148, which is 328.
    // Registers 6 and 7 hold the counter in the same order.
    uint16_t count() { return data(4); }
    uint16_t counter() { return data(6); }
    std::shared_ptr<Tsr63103> chip;
};

TEST_F(Tsr63103Test, PowersOnInResetWithItsDefaultRegisters) {
    mount(Scene::fixed({.ambientLux = 500}));
    EXPECT_EQ(get(0, 8, 9), (Bytes{0x00, 0x00, 0xFF, 0x00, 0, 0, 0, 0}))
        << "R0 reads 00, not the window's 80";
    clock.sleepMs(300);
    EXPECT_EQ(count(), 0) << "no conversions until R0 enables the ADC";
    // The same chip is used on purpose: the zero above came from the missing enable bit, since
    // setting that bit alone, with R1 still 0, produces a count after one 100 ms conversion.
    write(0, kEnable);
    clock.sleepMs(100);
    EXPECT_NE(count(), 0);
}

TEST_F(Tsr63103Test, RegistersAndCommands) {
    const struct {
        const char* name;
        Bytes write;  // first register, then the data bytes
        uint8_t readFrom;
        Bytes expected;
    } cases[] = {
        {"limits in one request", {2, 0x12, 0x34}, 2, {0x12, 0x34}},
        {"the interrupt flag cannot be written", {1, 0x2F}, 1, {0x0F}},
        {"count and counter are read only", {4, 1, 2, 3, 4}, 4, {0, 0, 0, 0}},
        {"nothing from register 8 up", {7, 9, 9}, 7, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed({}));
        put(c.write[0], Bytes(c.write.begin() + 1, c.write.end()));
        EXPECT_EQ(get(c.readFrom, static_cast<uint8_t>(c.expected.size())), c.expected);
    }
    // The commands are not register numbers and leave the pointer alone.
    mount(Scene::fixed({}));
    // This write leaves the register pointer at 3. The read further down names no register, so it
    // shows where the pointer stands: a pointer still at 2 would return 12 instead of the 00 of
    // R3.
    put(2, {0x12});
    command(Tsr63103::kEocCommand);
    command(Tsr63103::kClearIntCommand);
    send(sim::kI2cOutPipe, {1, 0x89});
    EXPECT_EQ(reply(sim::kI2cInPipe), (Bytes{1, 0x00})) << "R3, after the write of R2";
}

// Diode 1 sees light plus infrared, 500 of range 1000, so 0.5 x 65535 = 32767.5 rounds to 32768.
// Diode 2 sees the infrared alone, and the difference gives back the 300 of light. The TSR63113
// has one bit less and twice the range: 300 / 2000 x 32767 = 4915.05, read as 4915.
TEST_F(Tsr63103Test, InternalTimingConvertsEveryPeriod) {
    // Light 300 and IR 200 at the diodes; count = light / range x (2^N - 1), rounded.
    const Light light{.ambientLux = 300, .infrared = 200};
    const struct {
        const char* name;
        Tsr63103::Options options;
        uint8_t r0, r1;
        uint32_t periodUs;
        uint16_t expected;
    } cases[] = {
        {"diode 1, 16 bits", Tsr63103::Options::tsr63103(), kD1, 0, 100000, 32768},
        {"diode 2, 16 bits", Tsr63103::Options::tsr63103(), kD2, 0, 100000, 13107},
        {"difference, 16 bits", Tsr63103::Options::tsr63103(), kD1MinusD2, 0, 100000, 19661},
        {"diode 1, 12 bits", Tsr63103::Options::tsr63103(), kD1 | 1, 0, 6400, 2048},
        {"diode 1, 8 bits, 4000", Tsr63103::Options::tsr63103(), kD1 | 2, kRange4, 400, 32},
        {"diode 1, 4 bits", Tsr63103::Options::tsr63103(), kD1 | 3, 0, 25, 8},
        {"TSR63113 light count, 15 bits, 2000", Tsr63103::Options::tsr63113(), kD1MinusD2, 0, 100000, 4915},
        {"TSR63113 11 bits", Tsr63103::Options::tsr63113(), kD1MinusD2 | 1, 0, 6400, 307},
        {"TSR63113 3 bits, 128000", Tsr63103::Options::tsr63113(), kD1MinusD2 | 3, kRange64, 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed(light), c.options);
        configure(kEnable | c.r0, c.r1);
        // Stopping one microsecond short of the period and then stepping over it pins the
        // conversion time exactly, where a longer sleep would accept a shorter period too.
        clock.advanceUs(c.periodUs - 1);
        EXPECT_EQ(count(), 0) << "not done a microsecond early";
        clock.advanceUs(1);
        EXPECT_EQ(count(), c.expected);
        EXPECT_EQ(counter(), 0) << "no counter under internal timing";
        clock.advanceUs(c.periodUs * 3);
        EXPECT_EQ(count(), c.expected) << "and again every period";
    }
}

// The full count is 2^N - 1, with N one lower on the TSR63113: 4095 against 2047 at resolution 1.
// Even at the widest range the light is far above full scale, so a count that wrapped instead of
// stopping would show.
TEST_F(Tsr63103Test, CountsSaturateAtFullScale) {
    const struct {
        Tsr63103::Options options;
        uint8_t resolution;
        uint16_t full;
    } cases[] = {
        {Tsr63103::Options::tsr63103(), 0, 65535}, {Tsr63103::Options::tsr63103(), 1, 4095},
        {Tsr63103::Options::tsr63103(), 2, 255},   {Tsr63103::Options::tsr63103(), 3, 15},
        {Tsr63103::Options::tsr63113(), 0, 32767}, {Tsr63103::Options::tsr63113(), 1, 2047},
        {Tsr63103::Options::tsr63113(), 2, 127},   {Tsr63103::Options::tsr63113(), 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        mount(Scene::fixed({.ambientLux = 1e7, .infrared = 1e7}), c.options);
        configure(kEnable | kD1 | c.resolution, kRange64);
        // The longest period is 100 ms, so one sleep covers all four resolutions.
        clock.sleepMs(100);
        EXPECT_EQ(count(), c.full);
    }
}

TEST_F(Tsr63103Test, ResetClearsTheResultPowerDownKeepsIt) {
    // The light gains 1 lux per millisecond. With steady light an unwanted conversion would repeat
    // the old count and go unnoticed; here it would change the count.
    auto rising = [this] {
        return Scene::scripted([](uint64_t t) { return Light{.ambientLux = 100.0 + double(t) / 1000}; },
                               clock.nowUs());
    };
    mount(rising());
    configure(kEnable | kD1 | 1, 0);
    clock.sleepMs(20);
    const uint16_t last = count();
    ASSERT_NE(last, 0);
    write(0, kEnable | kPowerDown | kD1 | 1);
    clock.sleepMs(200);
    EXPECT_EQ(count(), last) << "powered down: no conversions, the last result kept";
    // Clearing the enable bit is what drops the result; the write before it kept that bit set and
    // added power-down.
    write(0, kD1 | 1);
    EXPECT_EQ(count(), 0) << "the ADC in reset reads 0";
    clock.sleepMs(200);
    EXPECT_EQ(count(), 0);
}

TEST_F(Tsr63103Test, ExternalTimingLatchesCountAndCounterAtEachEnd) {
    // 640 lux at range 64000: 1 % of the cycles counted.
    mount(Scene::fixed({.ambientLux = 640}));
    configure(kEnable | kExternal | kD1, kRange64);
    clock.sleepMs(300);
    EXPECT_EQ(count(), 0) << "nothing before the first end of conversion";
    // The first command only starts an integration. From then on each command latches the cycles
    // since the previous one and starts the next.
    command(Tsr63103::kEocCommand);
    clock.advanceUs(50000);
    command(Tsr63103::kEocCommand);
    // The clock runs 65536 cycles in 100 ms, so 50 ms is 32768 cycles, and 1 % of them is 327.68,
    // rounded to 328.
    EXPECT_EQ(get(4, 4), (Bytes{0x48, 0x01, 0x00, 0x80})) << "count 328 over 32768 cycles";
    clock.advanceUs(10000);
    command(Tsr63103::kEocCommand);
    // 10 ms is 6553.6 cycles. The counter drops the fraction and reads 6553, while the count
    // rounds 65.5 up to 66.
    EXPECT_EQ(count(), 66);
    EXPECT_EQ(counter(), 6553);
    // 500 ms would be 327680 cycles, five times what the 16-bit counter holds.
    clock.advanceMs(500);
    command(Tsr63103::kEocCommand);
    EXPECT_EQ(counter(), 65535) << "the counter stops at 16 bits";
}

TEST_F(Tsr63103Test, InterruptAfterPersistenceUntilTheClearCommand) {
    // 16 bits, light 500 of 1000: 32768 counts, above a high limit of 0x10 x 256.
    const struct {
        uint8_t persistence;
        int results;
        uint8_t high, low;
    } cases[] = {{0, 1, 0x10, 0x00},
                 {1, 4, 0x10, 0x00},
                 {2, 8, 0x10, 0x00},
                 {3, 16, 0x10, 0x00},
                 {0, 1, 0xFF, 0x90}};  // below the low limit
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.results << " results, limits " << int(c.high) << "/" << int(c.low));
        mount(Scene::fixed({.ambientLux = 500}));
        // The limits are compared with the upper byte's weight: 0x10 stands for 4096, below the
        // count of 32768, and 0x90 for 36864, above it. Both are written before R0 so that the
        // first result already meets them.
        write(2, c.high);
        write(3, c.low);
        configure(kEnable | kD1, c.persistence);
        clock.advanceUs(100000 * uint64_t(c.results - 1));
        EXPECT_FALSE(pin()) << "one result short";
        clock.advanceUs(100000);
        EXPECT_TRUE(pin());
        EXPECT_EQ(get(1, 1), (Bytes{uint8_t(0x20 | c.persistence)})) << "R1 bit 5";
        EXPECT_TRUE(pin()) << "a read does not clear it";
        write(0, kEnable | kD1);
        EXPECT_TRUE(pin()) << "nor a write";
        command(Tsr63103::kClearIntCommand);
        EXPECT_FALSE(pin());
        EXPECT_EQ(get(1, 1), (Bytes{c.persistence}));
        // The clear starts the count again: the next result alone sets it only at persistence 1.
        clock.advanceUs(100000);
        // With persistence 0 a single result outside the limits is enough, so the flag is back
        // after one period; at 4, 8 or 16 it is still down.
        EXPECT_EQ(pin(), c.results == 1);
    }
}

TEST_F(Tsr63103Test, WindowsOwnPinSampleFollowsTheInterrupt) {
    mount(Scene::fixed({.ambientLux = 500}));
    // The low limit stays at its power-on 0, so the interrupt can come from the high limit alone:
    // 32768 counts against 4096.
    write(2, 0x10);
    configure(kEnable | kD1, 0);
    auto sample = [this] {
        EXPECT_EQ(send(kGpioOutPipe, {0, 0, 0, 0, 2}), usbkit::WD_STATUS_SUCCESS);
        Bytes b = reply(kGpioInPipe);
        EXPECT_EQ(b.size(), sim::kGpioReplySize);
        return b.empty() ? 0 : b[0];
    };
    EXPECT_EQ(sample(), 0xFF) << "port B floats high before the first result";
    clock.sleepMs(100);
    EXPECT_EQ(sample(), 0x7F) << "PB7 low for the interrupt";
    command(Tsr63103::kClearIntCommand);
    EXPECT_EQ(sample(), 0xFF);
}

TEST_F(Tsr63103Test, HeldDataBytesStandInForTheConversions) {
    mount(Scene::fixed({.ambientLux = 300}), Tsr63103::Options::tsr63113());
    configure(kEnable | kD1MinusD2, 0);
    // Four raw bytes for registers 4 to 7, low bytes first: a count of 0x8034 and a counter of
    // 2000. That count is beyond the 32767 a 15-bit conversion can reach, and three periods of
    // conversions do not replace it.
    chip->holdData(std::array<uint8_t, 4>{0x34, 0x80, 0xD0, 0x07});
    clock.sleepMs(300);
    EXPECT_EQ(get(4, 4), (Bytes{0x34, 0x80, 0xD0, 0x07}));
    chip->holdData(std::nullopt);
    EXPECT_EQ(count(), 4915) << "the converted count again";
}

}  // namespace
